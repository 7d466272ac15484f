// A continuable structured exception with flags 0 and no arguments.
#include "platform/exceptions.h"

#include <windows.h>

void raise_platform_exception(std::uint32_t code) {
    RaiseException(static_cast<DWORD>(code), 0, 0, nullptr);
}
