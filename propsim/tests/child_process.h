// Runs a test scenario in a forked child, so that what it does to the
// process (its standard output, its signals) stays there, and a signal that
// kills it shows in the result.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace propsim_test {

// Collects a child's failed checks on its standard error.
struct child_checks {
    int failures = 0;
    void check(bool holds, const std::string& what)
    {
        if (holds) return;
        std::fprintf(stderr, "child: %s\n", what.c_str());
        ++failures;
    }
    int exit_code() const { return failures == 0 ? 0 : 1; }
};

// How the child ended: "exited with N", "killed by <signal>".
template <class Body>
std::string run_in_child(Body body)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "ended oddly";
}

inline constexpr const char* SURVIVED = "exited with 0";

}  // namespace propsim_test
