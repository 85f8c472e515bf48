#include "parallel_runs.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace propsim_tools {

unsigned default_thread_count() { return std::max(1u, std::thread::hardware_concurrency()); }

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
    {
        std::vector<std::jthread> workers;
        for (std::size_t t = 1; t < workers_count; ++t) workers.emplace_back(worker);
        if (workers_count > 0) worker();
    }  // joins
    if (failure) std::rethrow_exception(failure);
}

std::vector<simulation_result> run_in_parallel(const std::vector<simulation_request>& requests,
                                               unsigned threads, const progress_report& progress)
{
    // Each result's buffers are made once, by its own run.
    std::vector<std::optional<simulation_result>> done(requests.size());
    for_each_in_parallel(
        requests.size(), threads, 0, [&](std::size_t i) { done[i] = run_simulation(requests[i]); },
        progress);
    std::vector<simulation_result> results;
    results.reserve(done.size());
    for (std::optional<simulation_result>& r : done) results.push_back(std::move(*r));
    return results;
}

void simulate_runs(std::span<scenario_run> runs, unsigned threads, bool keep_trace,
                   const progress_report& progress)
{
    std::vector<simulation_request> requests;
    for (const scenario_run& run : runs)
        requests.push_back(
            {run.scenario, run.measure->number, run.holding_years, run.seed, keep_trace});
    std::vector<simulation_result> results = run_in_parallel(requests, threads, progress);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        runs[i].result = std::move(results[i]);
        runs[i].summary = summarise_run(runs[i].result.outputs, *runs[i].measure,
                                        runs[i].scenario->discount_rate);
    }
}

}  // namespace propsim_tools
