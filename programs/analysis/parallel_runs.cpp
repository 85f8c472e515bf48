#include "parallel_runs.h"

#include <optional>

namespace propsim_tools {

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
        runs[i].summary =
            summarise_run(runs[i].result, *runs[i].measure, runs[i].scenario->discount_rate);
    }
}

}  // namespace propsim_tools
