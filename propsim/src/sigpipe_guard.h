// Keeps the library's own writes to a closed pipe from killing the host.
#pragma once

#include <csignal>

namespace propsim {

// While alive, SIGPIPE is blocked on the calling thread. On destruction a
// SIGPIPE that became pending meanwhile (raised by the guarded writes) is
// consumed, and the thread's signal mask is restored. Signal dispositions are
// never touched.
class sigpipe_guard {
public:
    sigpipe_guard();
    ~sigpipe_guard();
    sigpipe_guard(const sigpipe_guard&) = delete;
    sigpipe_guard& operator=(const sigpipe_guard&) = delete;

private:
    sigset_t saved_mask_;
    bool was_pending_;
};

}  // namespace propsim
