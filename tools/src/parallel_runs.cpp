#include "parallel_runs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace propsim_tools {

unsigned default_thread_count() { return std::max(1u, std::thread::hardware_concurrency()); }

std::vector<simulation_result> run_in_parallel(const std::vector<simulation_request>& requests,
                                               unsigned threads, const progress_report& progress)
{
    std::vector<simulation_result> results(requests.size());
    std::atomic<std::size_t> next{0};
    std::mutex report_lock;
    std::size_t done = 0;
    std::exception_ptr failure;

    const auto work = [&] {
        for (std::size_t i = next++; i < requests.size(); i = next++) {
            try {
                results[i] = run_simulation(requests[i]);
            } catch (...) {
                const std::lock_guard lock(report_lock);
                if (!failure) failure = std::current_exception();
            }
            const std::lock_guard lock(report_lock);
            ++done;
            if (progress) progress(done, requests.size());
        }
    };
    const std::size_t count = std::min<std::size_t>(std::max(threads, 1u), requests.size());
    std::vector<std::jthread> workers;
    for (std::size_t t = 1; t < count; ++t) workers.emplace_back(work);
    work();
    workers.clear();  // joins
    if (failure) std::rethrow_exception(failure);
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
