// A test fixture: the built module (REAL_MODULE) behind a thin module of
// its own that crashes, or hangs, on one call, PROBACC2(1, 4, 4, 50, 100,
// 0.02), and passes every other call on to the module. Built twice
// (FAULT_HANGS 0 and 1) for verify's tests: the first table holds that row
// at its line 7, the release results hold it again; the lot-size table does
// not, and must still pass after the crash.
//
// The shim answers mcn_main with copies of the module's identification
// block, module list and module record, the record pointing to its own
// catalogue handler, which gives the module's routine list with PROBACC2's
// entry replaced by the faulty routine.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#ifndef FAULT_HANGS
#error "FAULT_HANGS must be 0 (crash) or 1 (hang)"
#endif

namespace {

using MainEntry = void const* (*)(void* context, std::uint64_t reserved);
using VersionEntry = std::uint64_t (*)(void* buffer);
using CatalogueHandler = void* (*)(std::int32_t query);
using Routine = std::int32_t (*)(void* frame, double* result);

constexpr std::size_t IMAGE_BLOCK_SIZE = 112, IMAGE_MODULE_LIST = 0x58;
constexpr std::size_t RECORD_SIZE = 40, RECORD_CATALOGUE = 0x18;
constexpr std::size_t DESCRIPTOR_SIZE = 40, DESCRIPTOR_LIST_POINTER = 0x08;
constexpr std::size_t FRAME_COUNT = 0x20, FIRST_SLOT = 0x28, SLOT_SIZE = 16, SLOT_VALUE = 0x08;
constexpr int MAX_FUNCTIONS = 16;

template <class T>
T read_at(void const* base, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<unsigned char const*>(base) + offset, sizeof value);
    return value;
}

template <class T>
void write_at(void* base, std::size_t offset, T value) {
    std::memcpy(static_cast<unsigned char*>(base) + offset, &value, sizeof value);
}

void* real_library() {
    static void* const library = dlopen(REAL_MODULE, RTLD_NOW | RTLD_LOCAL);
    return library;
}

alignas(16) unsigned char image_block[IMAGE_BLOCK_SIZE];
alignas(16) void* module_list[2];
alignas(16) unsigned char module_record[RECORD_SIZE];
alignas(16) void* routine_list[MAX_FUNCTIONS + 1];
CatalogueHandler real_catalogue = nullptr;
Routine real_probacc2 = nullptr;

bool is_the_faulty_call(void const* frame) {
    static constexpr double ROW[] = {1, 4, 4, 50, 100, 0.02};
    if (read_at<std::int32_t>(frame, FRAME_COUNT) != 6) return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (*read_at<double const*>(frame, FIRST_SLOT + SLOT_SIZE * i + SLOT_VALUE) != ROW[i]) return false;
    return true;
}

std::int32_t faulty_probacc2(void* frame, double* result) {
    if (is_the_faulty_call(frame)) {
        if (FAULT_HANGS) {
            for (;;) pause();
        }
        // The default action, whatever handler the host (or a sanitizer)
        // has installed: the process ends by the signal.
        signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
    }
    return real_probacc2(frame, result);
}

void* catalogue(std::int32_t query) {
    void* answer = real_catalogue(query);
    if (query != 2 || answer == nullptr) return answer;
    void const* descriptors = real_catalogue(1);
    const std::int32_t n = descriptors ? read_at<std::int32_t>(descriptors, 0) : 0;
    if (n < 1 || n > MAX_FUNCTIONS) return answer;
    std::memcpy(routine_list, answer, sizeof(void*) * (static_cast<std::size_t>(n) + 1));
    auto const* first = read_at<unsigned char const*>(descriptors, DESCRIPTOR_LIST_POINTER);
    for (std::int32_t k = 0; k < n; ++k) {
        if (std::strncmp(reinterpret_cast<char const*>(first + DESCRIPTOR_SIZE * k), "PROBACC2", 24) != 0) continue;
        real_probacc2 = reinterpret_cast<Routine>(routine_list[k + 1]);
        routine_list[k + 1] = reinterpret_cast<void*>(&faulty_probacc2);
    }
    return routine_list;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void const* mcn_main(void* context, std::uint64_t reserved) {
    auto const main_entry = reinterpret_cast<MainEntry>(real_library() ? dlsym(real_library(), "mcn_main") : nullptr);
    void const* block = main_entry ? main_entry(context, reserved) : nullptr;
    if (block == nullptr) return nullptr;
    std::memcpy(image_block, block, IMAGE_BLOCK_SIZE);
    void const* list = read_at<void const*>(block, IMAGE_MODULE_LIST);
    std::memcpy(module_list, list, sizeof module_list);
    std::memcpy(module_record, module_list[0], RECORD_SIZE);
    real_catalogue = read_at<CatalogueHandler>(module_record, RECORD_CATALOGUE);
    write_at(module_record, RECORD_CATALOGUE, &catalogue);
    module_list[0] = module_record;
    write_at(image_block, IMAGE_MODULE_LIST, static_cast<void*>(module_list));
    return image_block;
}

extern "C" __attribute__((visibility("default"))) std::uint64_t tkvercn1(void* buffer) {
    auto const version = reinterpret_cast<VersionEntry>(real_library() ? dlsym(real_library(), "tkvercn1") : nullptr);
    return version ? version(buffer) : 0;
}
