// Calls into the host's services. A stub marks its service as used in the
// host's usage flags, then looks the entry point up in the two-level service
// vector (directory by service number, table by argument count) and passes
// its own arguments on, with the service number and the argument count after
// them, as a tail call: the service returns straight to the stub's caller.
#include <atomic>

#include "module/module.h"

namespace {

HostServiceEntry host_service_entry(std::int32_t service, std::int32_t arg_count) {
    HostContext* const context = host_context;
    // A plain byte store of 1; made atomic (relaxed) only so that concurrent
    // stubs storing the same value are well defined.
    std::atomic_ref<std::uint8_t>(context->service_usage_flags[service]).store(1, std::memory_order_relaxed);
    return context->service_directory[service][arg_count];
}

}  // namespace

std::int64_t host_error(std::int64_t code, std::int64_t arg) {
    // The module supplies two of the service's four argument positions; the
    // other two are passed as 0.
    return host_service_entry(SERVICE_ERROR, SERVICE_ERROR_ARG_COUNT)(code, arg, 0, 0, SERVICE_ERROR,
                                                                      SERVICE_ERROR_ARG_COUNT);
}
