// SIGFPE with the exception code, queued to the calling thread.
#include "platform/exceptions.h"

#include <pthread.h>
#include <signal.h>

void raise_platform_exception(std::uint32_t code) {
    sigset_t fpe;
    sigset_t previous;
    sigemptyset(&fpe);
    sigaddset(&fpe, SIGFPE);
    // A blocked SIGFPE would stay pending and let the raise return as if
    // nothing happened; unblock it while the signal is sent, so that it is
    // delivered on the way back from the send.
    pthread_sigmask(SIG_UNBLOCK, &fpe, &previous);
    union sigval value;
    value.sival_int = static_cast<int>(code);
    pthread_sigqueue(pthread_self(), SIGFPE, value);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
