#include "thread_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace propsim_tools {

unsigned default_thread_count() { return std::max(1u, std::thread::hardware_concurrency()); }

namespace {

// Threads kept from one parallel pass to the next (keep_threads_between_passes).
// One caller at a time has them; another caller meanwhile (the server's
// requests run at once) starts threads of its own. They are never joined:
// they wait for the next pass until the process ends, whose exit then need
// not wake and join each of them.
class kept_threads {
public:
    // Runs `task` on the calling thread and on up to `helpers` kept threads
    // at once, and returns when every one of them has returned; false, having
    // run nothing, when another caller has the threads. `task` must return
    // only when there is nothing left for any of them to do: helpers that
    // have not yet started by then are not waited for.
    bool run(std::size_t helpers, const std::function<void()>& task)
    {
        {
            std::unique_lock guard(lock_);
            if (task_ != nullptr) return false;
            for (; started_ < helpers; ++started_) std::thread([this] { serve(); }).detach();
            task_ = &task;
            wanted_ = helpers;
            taken_ = 0;
        }
        start_.notify_all();
        task();
        std::unique_lock guard(lock_);
        wanted_ = taken_;  // the helpers not started by now have nothing to do
        finished_.wait(guard, [&] { return running_ == 0; });
        task_ = nullptr;
        return true;
    }

    // Has `helpers` threads started in the background, by the first of them,
    // so that they come up while the caller goes on; a pass then finds them
    // waiting. A thread that cannot be started leaves fewer to share a pass.
    void start_in_background(std::size_t helpers)
    {
        std::size_t more = 0;
        {
            const std::lock_guard guard(lock_);
            if (started_ >= helpers) return;
            more = helpers - started_;
            started_ = helpers;
        }
        std::thread([this, more] {
            try {
                for (std::size_t t = 1; t < more; ++t) std::thread([this] { serve(); }).detach();
            } catch (...) {
                // Fewer threads: the ones started share the passes.
            }
            serve();
        }).detach();
    }

private:
    [[noreturn]] void serve()
    {
        std::unique_lock guard(lock_);
        for (;;) {
            start_.wait(guard, [&] { return taken_ < wanted_; });
            ++taken_;
            ++running_;
            const std::function<void()>& task = *task_;
            guard.unlock();
            task();
            guard.lock();
            if (--running_ == 0) finished_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable start_;
    std::condition_variable finished_;
    std::size_t started_ = 0;                      // threads started so far
    const std::function<void()>* task_ = nullptr;  // while a caller has the threads
    std::size_t wanted_ = 0;                       // helpers the task may have
    std::size_t taken_ = 0;                        // helpers that started it
    std::size_t running_ = 0;                      // helpers still in it
};

std::atomic<bool> threads_kept{false};

// The kept threads, or none unless the program keeps them.
kept_threads* the_kept_threads()
{
    if (!threads_kept.load(std::memory_order_relaxed)) return nullptr;
    static kept_threads* const threads = new kept_threads;  // never destroyed (above)
    return threads;
}

}  // namespace

void keep_threads_between_passes() { threads_kept.store(true, std::memory_order_relaxed); }

void start_kept_threads(unsigned threads)
{
    if (kept_threads* const kept = the_kept_threads(); kept != nullptr && threads > 1)
        kept->start_in_background(threads - 1);
}

void for_each_in_parallel(std::size_t count, unsigned threads, std::size_t window,
                          const std::function<void(std::size_t)>& work,
                          const progress_report& progress)
{
    std::mutex lock;
    std::condition_variable changed;
    std::size_t next = 0;
    std::size_t first_unfinished = 0;
    std::vector<bool> finished(count, false);
    std::size_t done = 0;
    std::exception_ptr failure;

    const auto worker = [&] {
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(guard, [&] {
                return failure || next >= count || window == 0 || next < first_unfinished + window;
            });
            if (failure || next >= count) return;
            const std::size_t i = next++;
            guard.unlock();
            std::exception_ptr thrown;
            try {
                work(i);
            } catch (...) {
                thrown = std::current_exception();
            }
            guard.lock();
            if (thrown && !failure) failure = thrown;
            finished[i] = true;
            while (first_unfinished < count && finished[first_unfinished]) ++first_unfinished;
            ++done;
            if (progress && !failure) progress(done, count);
            changed.notify_all();
        }
    };
    const std::size_t workers_count = std::min<std::size_t>(std::max(threads, 1u), count);
    kept_threads* const kept = the_kept_threads();
    if (workers_count == 1) {
        worker();
    } else if (workers_count > 1 && (kept == nullptr || !kept->run(workers_count - 1, worker))) {
        std::vector<std::jthread> workers;
        for (std::size_t t = 1; t < workers_count; ++t) workers.emplace_back(worker);
        worker();
    }  // joins
    if (failure) std::rethrow_exception(failure);
}

}  // namespace propsim_tools
