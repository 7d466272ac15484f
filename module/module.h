// The module's boundary: its exports, the host context it keeps, the
// catalogue and the host-service stub.
#pragma once

#include <cstdint>

#include "module/host_abi.h"

#if defined(_WIN32)
#define TIRSOLEK_EXPORT  // exported through the .def file, undecorated
#else
#define TIRSOLEK_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// First call of the host: keeps the context, returns the identification block.
TIRSOLEK_EXPORT ImageInformationBlock const* mcn_main(HostContext* context, std::uint64_t reserved);
// Copies the 208-byte VersionRecord into buffer; returns 0.
TIRSOLEK_EXPORT std::uint64_t tkvercn1(void* buffer);
}

// The last context passed to mcn_main; null before the first call.
extern HostContext* host_context;

extern ModuleRecord const* const MODULE_LIST[2];

// Query 1: DescriptorList, query 2: RoutineList, anything else: null.
void* catalogue_query(std::int32_t query);
// Kind 1: DescriptorList pointing at the descriptors; kind 2: RoutineList
// holding routines[0..n-1]; allocated with CATALOGUE_ALLOC_FLAGS. Null (after
// reporting HOST_ERROR_NO_MEMORY) when the host's allocator gives null.
void* build_catalogue_list(std::int32_t kind, std::int32_t n, FunctionDescriptor const* descriptors,
                           EvaluationRoutine const* routines);

// The evaluation routine of "PROBACC2": reads the frame's argument values,
// evaluates them (evaluate_probacc2) and writes the result and the mark of a
// refused argument back.
std::int32_t probacc2_eval(ArgumentFrame* frame, double* result);

// Host error service (service 39, four argument positions): reports code and
// arg, returns what the service returns.
std::int64_t host_error(std::int64_t code, std::int64_t arg);
