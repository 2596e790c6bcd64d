// Every signal blocked on this thread across a fork, so no handler of ours runs in the new child.
#include "Posix/BlockedSignals.h"

#include <pthread.h>

namespace lumaro {

BlockedSignals::BlockedSignals() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous_);
}

void BlockedSignals::restore() const {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void BlockedSignals::unblockAll() {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

} // namespace lumaro
