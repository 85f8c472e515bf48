// A standard output that fails (file descriptor 1 closed, /dev/full, a pipe
// whose reader has gone) changes no output of a call, and the host survives
// it: the library's own SIGPIPE never reaches the host, while the host's
// signal mask, its SIGPIPE disposition and a SIGPIPE it already had pending
// are as they were. Each scenario runs in a forked child, so that a SIGPIPE
// that got through kills the child, whose exit status the test then reports.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <future>
#include <string>
#include <thread>

#include "child_process.h"
#include "library_host.h"
#include "test_support.h"

namespace {

using namespace propsim_test;

enum class broken_output { closed, full_device, widowed_pipe };

std::string name_of(broken_output kind)
{
    switch (kind) {
    case broken_output::closed: return "closed";
    case broken_output::full_device: return "full_device";
    case broken_output::widowed_pipe: return "widowed_pipe";
    }
    return "?";
}

// Points file descriptor 1 at a working sink (/dev/null) or at a broken one.
void send_stdout_to_null()
{
    std::fflush(stdout);
    const int fd = open("/dev/null", O_WRONLY);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

void break_stdout(broken_output kind)
{
    std::fflush(stdout);
    switch (kind) {
    case broken_output::closed: close(STDOUT_FILENO); break;
    case broken_output::full_device: {
        const int fd = open("/dev/full", O_WRONLY);
        dup2(fd, STDOUT_FILENO);
        close(fd);
        break;
    }
    case broken_output::widowed_pipe: {
        int ends[2];
        if (pipe(ends) != 0) std::abort();
        close(ends[0]);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        break;
    }
    }
}

// What the host's signal state is, as far as SIGPIPE and the mask go.
struct signal_state {
    sigset_t mask;
    struct sigaction sigpipe_action;
    bool sigpipe_pending;

    static signal_state now()
    {
        signal_state s{};
        pthread_sigmask(SIG_BLOCK, nullptr, &s.mask);
        sigaction(SIGPIPE, nullptr, &s.sigpipe_action);
        sigset_t pending;
        sigpending(&pending);
        s.sigpipe_pending = sigismember(&pending, SIGPIPE) == 1;
        return s;
    }

    bool same_mask(const signal_state& o) const
    {
        for (int sig = 1; sig < NSIG; ++sig)
            if (sigismember(&mask, sig) != sigismember(&o.mask, sig)) return false;
        return true;
    }

    bool same_disposition(const signal_state& o) const
    {
        return sigpipe_action.sa_handler == o.sigpipe_action.sa_handler &&
               sigpipe_action.sa_flags == o.sigpipe_action.sa_flags;
    }
};

void set_sigpipe_blocked(bool blocked)
{
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGPIPE);
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &only, nullptr);
}

outputs simulate(const example_scenario& e, std::uint32_t seed)
{
    outputs o;
    const propsim_scenario s = e.inputs();
    const propsim_outputs b = o.buffers();
    if (library_simulate()(&s, &b, seed, PROPSIM_TRACE_STDOUT, nullptr, nullptr) != PROPSIM_OK)
        std::abort();
    return o;
}

outputs run_tester2(const example_scenario& e)
{
    outputs o;
    if (call_tester2(library_tester2(), e.inputs(), o.buffers()) != 0.0) std::abort();
    return o;
}

class FailingStandardOutput : public testing::TestWithParam<broken_output> {
protected:
    void SetUp() override { ASSERT_NE(library_tester2(), nullptr) << dlerror(); }
    example_scenario e_;
};

TEST_P(FailingStandardOutput, ChangesNoOutputAndTheHostSurvives)
{
    const broken_output kind = GetParam();
    const example_scenario e = e_;
    const std::string ending = run_in_child([&] {
        child_checks c;
        signal(SIGPIPE, SIG_DFL);
        set_sigpipe_blocked(false);
        // A second thread that accepts SIGPIPE: a process-wide SIGPIPE would
        // be delivered to it and end the child.
        std::promise<void> done;
        std::thread bystander([stop = done.get_future()]() mutable {
            set_sigpipe_blocked(false);
            stop.wait();
        });
        const signal_state before = signal_state::now();

        send_stdout_to_null();
        const outputs working = simulate(e, 4242);
        break_stdout(kind);
        const outputs broken = simulate(e, 4242);
        c.check(std::ferror(stdout) != 0, "the stream's error state shows no failure");
        std::clearerr(stdout);
        send_stdout_to_null();
        c.check(broken == working, "the seeded entry's outputs changed");

        bool compared = false;
        for (int attempt = 0; attempt < 5 && !compared; ++attempt) {
            const std::time_t start = std::time(nullptr);
            const outputs tester2_working = run_tester2(e);
            break_stdout(kind);
            const outputs tester2_broken = run_tester2(e);
            send_stdout_to_null();
            if (std::time(nullptr) != start) continue;  // the two seeds may differ
            c.check(tester2_broken == tester2_working, "tester2's outputs changed");
            compared = true;
        }
        c.check(compared, "the clock second changed during every attempt");

        const signal_state after = signal_state::now();
        c.check(after.same_mask(before), "the signal mask changed");
        c.check(after.same_disposition(before), "the SIGPIPE disposition changed");
        c.check(!after.sigpipe_pending, "a SIGPIPE was left pending");
        done.set_value();
        bystander.join();
        return c.exit_code();
    });
    EXPECT_EQ(ending, SURVIVED);
}

TEST_P(FailingStandardOutput, SigpipeBlockedByTheHostStaysAsItWas)
{
    const broken_output kind = GetParam();
    const example_scenario e = e_;
    const std::string ending = run_in_child([&] {
        child_checks c;
        signal(SIGPIPE, SIG_DFL);
        set_sigpipe_blocked(true);
        send_stdout_to_null();

        // None pending before the call: none after (the call's own is consumed).
        break_stdout(kind);
        simulate(e, 5);
        send_stdout_to_null();
        signal_state after = signal_state::now();
        c.check(!after.sigpipe_pending, "the call left its own SIGPIPE pending");
        c.check(sigismember(&after.mask, SIGPIPE) == 1, "SIGPIPE was unblocked");

        // One pending before the call: it is the host's, and stays.
        raise(SIGPIPE);
        break_stdout(kind);
        simulate(e, 6);
        send_stdout_to_null();
        after = signal_state::now();
        c.check(after.sigpipe_pending, "the host's pending SIGPIPE was taken");
        c.check(sigismember(&after.mask, SIGPIPE) == 1, "SIGPIPE was unblocked");
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, SIGPIPE);
        const timespec no_wait{0, 0};
        c.check(sigtimedwait(&only, nullptr, &no_wait) == SIGPIPE, "no SIGPIPE to take");
        return c.exit_code();
    });
    EXPECT_EQ(ending, SURVIVED);
}

volatile sig_atomic_t host_handler_calls = 0;

TEST_P(FailingStandardOutput, HostHandlerNeverSeesTheLibrarysSigpipe)
{
    const broken_output kind = GetParam();
    const example_scenario e = e_;
    const std::string ending = run_in_child([&] {
        child_checks c;
        struct sigaction handler {};
        handler.sa_handler = [](int) { host_handler_calls = host_handler_calls + 1; };
        sigemptyset(&handler.sa_mask);
        sigaction(SIGPIPE, &handler, nullptr);
        set_sigpipe_blocked(false);
        const signal_state before = signal_state::now();

        break_stdout(kind);
        simulate(e, 7);
        send_stdout_to_null();

        const signal_state after = signal_state::now();
        c.check(host_handler_calls == 0, "the host's handler received the library's SIGPIPE");
        c.check(after.same_disposition(before), "the SIGPIPE handler changed");
        c.check(after.same_mask(before), "the signal mask changed");
        // The handler still works for the host's own signals.
        raise(SIGPIPE);
        c.check(host_handler_calls == 1, "the host's own SIGPIPE did not reach its handler");
        return c.exit_code();
    });
    EXPECT_EQ(ending, SURVIVED);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailingStandardOutput,
                         testing::Values(broken_output::closed, broken_output::full_device,
                                         broken_output::widowed_pipe),
                         [](const testing::TestParamInfo<broken_output>& info) {
                             return name_of(info.param);
                         });

}  // namespace

namespace {

// The scenarios above are real: an unguarded write to the same pipe kills
// the child through SIGPIPE.
TEST(FailingStandardOutputControl, UnguardedWriteToAWidowedPipeKillsTheWriter)
{
    const std::string ending = run_in_child([] {
        signal(SIGPIPE, SIG_DFL);
        set_sigpipe_blocked(false);
        break_stdout(broken_output::widowed_pipe);
        const char byte = 'x';
        [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, &byte, 1);
        return 0;
    });
    EXPECT_EQ(ending, std::string("killed by ") + strsignal(SIGPIPE));
}

}  // namespace
