// Simulations on several threads at once: the library is safe to call from
// any number of threads, each call working on its own storage.
#pragma once

#include <span>
#include <vector>

#include "scenario_run.h"
#include "simulation_run.h"
#include "thread_pool.h"

namespace propsim_tools {

// Runs every request, `threads` at a time, and returns the results in the
// order of the requests.
std::vector<simulation_result> run_in_parallel(const std::vector<simulation_request>& requests,
                                               unsigned threads, const progress_report& progress);

// Simulates each run, `threads` at a time, and fills its result and summary.
void simulate_runs(std::span<scenario_run> runs, unsigned threads, bool keep_trace,
                   const progress_report& progress);

}  // namespace propsim_tools
