// Continuable platform exceptions raised on the calling thread.
//
// Windows: RaiseException(code, 0, 0, nullptr): a continuable structured
// exception with flags 0 and no arguments; a vectored or frame handler that
// returns EXCEPTION_CONTINUE_EXECUTION resumes the raising call.
//
// Linux (no structured exceptions): SIGFPE is queued to the calling thread
// with the code in si_value.sival_int (si_code SI_QUEUE) and delivered before
// the raise returns (SIGFPE is unblocked for the moment of the send). A host's
// SA_SIGINFO handler sees the code and resumes the raising call by returning;
// under the default disposition the process ends. Either way no caller sees a
// normal return unless a handler chooses to resume.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t EXCEPTION_FLT_OVERFLOW_CODE = 0xC0000091u;
inline constexpr std::uint32_t EXCEPTION_POW_DOMAIN = 0xE0000001u;

void raise_platform_exception(std::uint32_t code);
