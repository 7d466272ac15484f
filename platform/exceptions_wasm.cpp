// WebAssembly has no signals and a page no host handler: the raise returns at
// once, as it does under a host whose handler records the code and resumes
// the call, and the kernel's steps go on as they do there.
#include "platform/exceptions.h"

void raise_platform_exception(std::uint32_t) {}
