// The module's outer shell: the two exports, the host context and the static
// identification blocks the host reads by offset. Every object here is
// constant-initialised; the module has no start-up code. The build-specific
// texts all state one instant, fixed when the module is built (see
// tools/build_stamp.cmake).
#include <cstring>

#include "build_stamp.h"
#include "module/module.h"

namespace {

// The texts' widths are part of the host's format.
static_assert(sizeof(TIRSOLEK_SHORT_VERSION) == 4 + 1);
static_assert(sizeof(TIRSOLEK_RELEASE) == 16 + 1);
static_assert(sizeof(TIRSOLEK_RELEASE_ID) == 18 + 1);
static_assert(sizeof(TIRSOLEK_BUILD_DATE) == 11 + 1);
static_assert(sizeof(TIRSOLEK_BUILD_DATE_TIME) == 28 + 1);
static_assert(sizeof(TIRSOLEK_BUILD_TAG) == 14 + 1);
static_assert(sizeof(TIRSOLEK_STAMP_8) == 8 + 1);
static_assert(sizeof(TIRSOLEK_STAMP_19) == 19 + 1);
static_assert(sizeof(TIRSOLEK_STAMP_27) == 27 + 1);
static_assert(sizeof(TIRSOLEK_STAMP_5) == 5 + 1);

constinit char const LEGAL_NOTICE[] =
    " Copyright (c) 2026 the tirsolek project. All rights reserved.";

constinit char const RELEASE_IDENTIFIER[] = TIRSOLEK_RELEASE_ID;
constinit char const BUILD_TAG[] = TIRSOLEK_BUILD_TAG;
constinit char const EMPTY_TEXT[] = "";
constinit char const COMPONENT_CODE[] = "xr";
constinit char const COMPONENT_CODE_AGAIN[] = "xr";
constinit char const STAMP_8[] = TIRSOLEK_STAMP_8;
constinit char const STAMP_19[] = TIRSOLEK_STAMP_19;
constinit char const STAMP_27[] = TIRSOLEK_STAMP_27;
constinit char const STAMP_5[] = TIRSOLEK_STAMP_5;
constinit char const VERSION_WORD[] = "version";
constinit char const SEPARATOR[] = "::";
// Fixed-width labelled fields: the label up to "=", then blanks to 65.
constinit char const HOTFIX_FIELD[] =
    "KOR_VERSION_HOTFIX_NUMBER=                                       ";
constinit char const IMAGE_DESCRIPTION_FIELD[] =
    "VERCON_IMAGE_DESCRIPTION=                                        ";
static_assert(sizeof(HOTFIX_FIELD) == 65 + 1);
static_assert(sizeof(IMAGE_DESCRIPTION_FIELD) == 65 + 1);
constinit char const BUILD_DATE_TIME[] = TIRSOLEK_BUILD_DATE_TIME;

constinit ImageInformationBlock const IMAGE_INFORMATION = {
    "KOR_Image_Information=",
    0xB0BDEBED,
    8,
    TIRSOLEK_SHORT_VERSION,
    TIRSOLEK_RELEASE,
    TIRSOLEK_BUILD_DATE,
    MODULE_LIST,
    LEGAL_NOTICE,
    "001",
};

constinit VersionRecord const VERSION_RECORD = {
    RELEASE_IDENTIFIER,
    BUILD_TAG,
    EMPTY_TEXT,
    TIRSOLEK_BUILD_TIME,
    COMPONENT_CODE,
    STAMP_8,
    COMPONENT_CODE_AGAIN,
    STAMP_19,
    EMPTY_TEXT,
    VERSION_WORD,
    SEPARATOR,
    EMPTY_TEXT,
    HOTFIX_FIELD,
    STAMP_27,
    IMAGE_DESCRIPTION_FIELD,
    STAMP_5,
    BUILD_DATE_TIME,
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
};

}  // namespace

constinit HostContext* host_context = nullptr;

extern "C" ImageInformationBlock const* mcn_main(HostContext* context, std::uint64_t /*reserved*/) {
    host_context = context;
    return &IMAGE_INFORMATION;
}

extern "C" std::uint64_t tkvercn1(void* buffer) {
    std::memcpy(buffer, &VERSION_RECORD, sizeof VERSION_RECORD);
    return 0;
}
