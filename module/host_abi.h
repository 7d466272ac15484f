// The records the host and the module exchange, laid out byte for byte as the
// host reads them (little-endian, 8-byte pointers). Every layout carries
// static_asserts on its size and offsets: these are external formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "numeric/host_values.h"

// ---- Host side ------------------------------------------------------------

// A host service entry point. The module passes its own arguments in the first
// positions, then the service number and the argument count of the stub that
// forwards the call, so that one host entry can serve several stubs.
using HostServiceEntry = std::int64_t (*)(std::int64_t arg1, std::int64_t arg2,
                                          std::int64_t arg3, std::int64_t arg4,
                                          std::int32_t service, std::int32_t arg_count);

// The host's allocator object; only its first word is the module's business.
struct HostAllocator;
using HostAllocateEntry = void* (*)(HostAllocator* self, std::uint64_t size, std::uint32_t flags);
struct HostAllocator {
    HostAllocateEntry allocate;
};
static_assert(offsetof(HostAllocator, allocate) == 0x00);

// The host's context. The module reads three fields; the bytes in between are
// the host's and are never touched.
struct HostContext {
    HostServiceEntry const* const* service_directory;  // 0x00: [service][arg count]
    std::uint8_t* service_usage_flags;                  // 0x08: one byte per service
    std::uint8_t reserved_host[0x50 - 0x10];
    HostAllocator* allocator;                           // 0x50
};
static_assert(offsetof(HostContext, service_directory) == 0x00);
static_assert(offsetof(HostContext, service_usage_flags) == 0x08);
static_assert(offsetof(HostContext, allocator) == 0x50);

// ---- Identification ---------------------------------------------------------

struct ModuleRecord;

struct ImageInformationBlock {
    char tag[24];                         // "KOR_Image_Information=", zero-filled
    std::uint32_t marker;                 // 0xB0BDEBED
    std::uint32_t block_version;          // 8
    char short_version[6];                // "d.dd"
    char release[20];                     // 16 characters
    char build_date[30];                  // "Mmm dd yyyy", rest zero
    ModuleRecord const* const* module_list;
    char const* legal_notice;
    char sequence[8];                     // "001"
};
static_assert(sizeof(ImageInformationBlock) == 112);
static_assert(offsetof(ImageInformationBlock, marker) == 0x18);
static_assert(offsetof(ImageInformationBlock, block_version) == 0x1C);
static_assert(offsetof(ImageInformationBlock, short_version) == 0x20);
static_assert(offsetof(ImageInformationBlock, release) == 0x26);
static_assert(offsetof(ImageInformationBlock, build_date) == 0x3A);
static_assert(offsetof(ImageInformationBlock, module_list) == 0x58);
static_assert(offsetof(ImageInformationBlock, legal_notice) == 0x60);
static_assert(offsetof(ImageInformationBlock, sequence) == 0x68);

struct VersionRecord {
    char const* release_identifier;     // word 0
    char const* build_tag;              // word 1
    char const* empty_2;                // word 2
    std::int64_t build_time;            // word 3: seconds since 1970 UTC
    char const* component_code;         // word 4: "xr"
    char const* stamp_8;                // word 5
    char const* component_code_again;   // word 6: "xr"
    char const* stamp_19;               // word 7
    char const* empty_8;                // word 8
    char const* version_word;           // word 9: "version"
    char const* separator;              // word 10: "::"
    char const* empty_11;               // word 11
    char const* hotfix_field;           // word 12: 65 characters
    char const* stamp_27;               // word 13
    char const* image_description;      // word 14: 65 characters
    char const* stamp_5;                // word 15
    char const* build_date_time;        // word 16: 28 characters
    std::uint64_t zero[9];              // words 17 to 25
};
static_assert(sizeof(VersionRecord) == 208);
static_assert(offsetof(VersionRecord, build_time) == 0x18);
static_assert(offsetof(VersionRecord, hotfix_field) == 0x60);
static_assert(offsetof(VersionRecord, image_description) == 0x70);
static_assert(offsetof(VersionRecord, build_date_time) == 0x80);
static_assert(offsetof(VersionRecord, zero) == 0x88);

// ---- Catalogue --------------------------------------------------------------

struct ArgumentFrame;
using EvaluationRoutine = std::int32_t (*)(ArgumentFrame* frame, double* result);
using CatalogueHandler = void* (*)(std::int32_t query);

struct ModuleRecord {
    std::uint16_t field_0;        // 0
    std::uint16_t field_2;        // 0xFFFF
    std::uint32_t field_4;        // 0x400
    std::uint32_t field_8;        // 0x400
    char name[12];                // "tirsolek"
    CatalogueHandler catalogue;   // 0x18
    std::uint32_t field_20;       // 1
    std::uint32_t field_24;       // 9683
};
static_assert(sizeof(ModuleRecord) == 40);
static_assert(offsetof(ModuleRecord, field_2) == 0x02);
static_assert(offsetof(ModuleRecord, field_4) == 0x04);
static_assert(offsetof(ModuleRecord, field_8) == 0x08);
static_assert(offsetof(ModuleRecord, name) == 0x0C);
static_assert(offsetof(ModuleRecord, catalogue) == 0x18);
static_assert(offsetof(ModuleRecord, field_20) == 0x20);
static_assert(offsetof(ModuleRecord, field_24) == 0x24);

struct FunctionDescriptor {
    char name[24];
    std::uint16_t min_args;
    std::uint16_t max_args;
    std::uint8_t kind;            // 0x42
    std::uint8_t zero_pad[3];
    std::uint32_t zero_word;
    std::uint32_t arg_types;      // 3 bits per position
};
static_assert(sizeof(FunctionDescriptor) == 40);
static_assert(offsetof(FunctionDescriptor, min_args) == 0x18);
static_assert(offsetof(FunctionDescriptor, max_args) == 0x1A);
static_assert(offsetof(FunctionDescriptor, kind) == 0x1C);
static_assert(offsetof(FunctionDescriptor, zero_word) == 0x20);
static_assert(offsetof(FunctionDescriptor, arg_types) == 0x24);

struct DescriptorList {
    std::int32_t count;
    std::uint32_t host_word;      // not written by the module
    FunctionDescriptor const* descriptors;
};
static_assert(sizeof(DescriptorList) == 16);
static_assert(offsetof(DescriptorList, descriptors) == 0x08);

// RoutineList: word 0 is the host's, words 1..n the routines.
struct RoutineList {
    std::uint64_t host_word;
    EvaluationRoutine routines[1];  // n entries in the allocated block
};
static_assert(offsetof(RoutineList, routines) == 0x08);

inline constexpr std::int32_t CATALOGUE_QUERY_DESCRIPTORS = 1;
inline constexpr std::int32_t CATALOGUE_QUERY_ROUTINES = 2;
inline constexpr std::uint32_t CATALOGUE_ALLOC_FLAGS = 0x2006;
inline constexpr std::int32_t SERVICE_ERROR = 39;
inline constexpr std::int32_t SERVICE_ERROR_ARG_COUNT = 4;
inline constexpr std::int64_t HOST_ERROR_NO_MEMORY = 1016;

// ---- Call frame -------------------------------------------------------------

inline constexpr std::uint8_t ARGUMENT_FLAG_MARK = 1;

struct ArgumentSlot {
    std::uint8_t host_byte;
    std::uint8_t flags;           // bit 0: the refused argument
    std::uint8_t host_bytes[6];
    double const* value;
};
static_assert(sizeof(ArgumentSlot) == 16);
static_assert(offsetof(ArgumentSlot, flags) == 0x01);
static_assert(offsetof(ArgumentSlot, value) == 0x08);

// Only the header of the frame is declared; slot i (1-based) lies at
// 0x28 + 16 (i - 1) and exists only for i <= count.
struct ArgumentFrame {
    std::uint8_t host_header[32];
    std::int32_t count;
    std::uint32_t host_word;
};
static_assert(offsetof(ArgumentFrame, count) == 0x20);
inline constexpr std::size_t ARGUMENT_FRAME_SLOTS_OFFSET = 0x28;
static_assert(sizeof(ArgumentFrame) == ARGUMENT_FRAME_SLOTS_OFFSET);
