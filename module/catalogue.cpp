// The function catalogue: the ModuleRecord the host reaches from the module
// list, the one FunctionDescriptor ("PROBACC2", six to seven numeric
// arguments) and the handler that builds the host's lists on request.
#include <cstring>

#include "module/module.h"

namespace {

// The record and the two 32-bit words the module's static data carries
// directly after it (both 0; the host does not rely on them).
struct ModuleRecordBlock {
    ModuleRecord record;
    std::uint32_t trailer[2];
};
static_assert(sizeof(ModuleRecordBlock) == 48);

// Argument type code 1 (numeric) in each of the seven 3-bit positions.
constexpr std::uint32_t numeric_argument_types(int positions) {
    std::uint32_t word = 0;
    for (int k = 0; k < positions; ++k) word |= 1u << (3 * k);
    return word;
}
static_assert(numeric_argument_types(7) == 0x49249);

constinit FunctionDescriptor const PROBACC2_DESCRIPTOR = {
    "PROBACC2", 6, 7, 0x42, {0, 0, 0}, 0, numeric_argument_types(7),
};

constinit EvaluationRoutine const PROBACC2_ROUTINES[1] = {probacc2_eval};

constinit ModuleRecordBlock const MODULE_RECORD = {
    {0, 0xFFFF, 0x400, 0x400, "tirsolek", catalogue_query, 1, 9683},
    {0, 0},
};

void* allocate_list(std::uint64_t size) {
    HostAllocator* const allocator = host_context->allocator;
    void* const block = allocator->allocate(allocator, size, CATALOGUE_ALLOC_FLAGS);
    if (block == nullptr) host_error(HOST_ERROR_NO_MEMORY, 0);
    return block;
}

}  // namespace

constinit ModuleRecord const* const MODULE_LIST[2] = {&MODULE_RECORD.record, nullptr};

void* build_catalogue_list(std::int32_t kind, std::int32_t n, FunctionDescriptor const* descriptors,
                           EvaluationRoutine const* routines) {
    if (kind == CATALOGUE_QUERY_DESCRIPTORS) {
        // The list points at the descriptors and does not copy them, so its
        // size does not depend on n.
        auto* const list = static_cast<unsigned char*>(allocate_list(sizeof(DescriptorList)));
        if (list == nullptr) return nullptr;
        std::memcpy(list + offsetof(DescriptorList, count), &n, sizeof n);
        std::memcpy(list + offsetof(DescriptorList, descriptors), &descriptors, sizeof descriptors);
        return list;
    }
    if (kind == CATALOGUE_QUERY_ROUTINES) {
        const std::int64_t size = 8 * static_cast<std::int64_t>(n) + 8;
        auto* const list = static_cast<unsigned char*>(allocate_list(static_cast<std::uint64_t>(size)));
        if (list == nullptr || n <= 0) return list;
        // Word 0 stays as allocated; word k holds routine k.
        std::memcpy(list + offsetof(RoutineList, routines), routines,
                    sizeof(EvaluationRoutine) * static_cast<std::size_t>(n));
        return list;
    }
    return nullptr;
}

void* catalogue_query(std::int32_t query) {
    if (query == CATALOGUE_QUERY_DESCRIPTORS) {
        return build_catalogue_list(CATALOGUE_QUERY_DESCRIPTORS, 1, &PROBACC2_DESCRIPTOR, nullptr);
    }
    if (query == CATALOGUE_QUERY_ROUTINES) {
        return build_catalogue_list(CATALOGUE_QUERY_ROUTINES, 1, nullptr, PROBACC2_ROUTINES);
    }
    return nullptr;
}
