#include "sigpipe_guard.h"

#include <pthread.h>
#include <time.h>

namespace propsim {

namespace {

sigset_t only_sigpipe()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool sigpipe_pending()
{
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

sigpipe_guard::sigpipe_guard()
{
    const sigset_t block = only_sigpipe();
    pthread_sigmask(SIG_BLOCK, &block, &saved_mask_);
    // One that was pending before the call is the host's, and stays.
    was_pending_ = sigpipe_pending();
}

sigpipe_guard::~sigpipe_guard()
{
    if (!was_pending_ && sigpipe_pending()) {
        const sigset_t block = only_sigpipe();
        const timespec no_wait{0, 0};
        sigtimedwait(&block, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
}

}  // namespace propsim
