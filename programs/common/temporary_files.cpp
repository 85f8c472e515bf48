#include "temporary_files.h"

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

namespace propsim_tools {
namespace {

struct temporary_registry {
    std::mutex lock;
    std::set<std::string> paths;
};

// Never destroyed: the signal thread may still take it while the process
// exits.
temporary_registry& registry()
{
    static temporary_registry* const instance = new temporary_registry;
    return *instance;
}

sigset_t ending_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, s);
    return set;
}

// Waits for one of the signals; removes every temporary file, holding the
// registry to the end so that no file is made or forgotten meanwhile; then
// takes the signal's default action in this thread, which ends the process.
[[noreturn]] void remove_on_signal(sigset_t signals)
{
    int received = 0;
    while (sigwait(&signals, &received) != 0) {
    }
    temporary_registry& r = registry();
    r.lock.lock();
    for (const std::string& path : r.paths) ::unlink(path.c_str());
    std::signal(received, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, received);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(received);
    std::_Exit(128 + received);  // not reached: the default action ends the process
}

}  // namespace

int create_temporary_file(std::string& pattern)
{
    temporary_registry& r = registry();
    const std::lock_guard guard(r.lock);
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) r.paths.insert(pattern);
    return fd;
}

void forget_temporary_file(const std::string& path)
{
    temporary_registry& r = registry();
    const std::lock_guard guard(r.lock);
    r.paths.erase(path);
}

void remove_temporary_file(const std::string& path)
{
    temporary_registry& r = registry();
    const std::lock_guard guard(r.lock);
    ::unlink(path.c_str());
    r.paths.erase(path);
}

void remove_temporary_files_on_signals()
{
    const sigset_t signals = ending_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(remove_on_signal, signals).detach();
}

}  // namespace propsim_tools
