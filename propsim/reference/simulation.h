// A whole simulation through the plain reference: every trial copies the
// master record, shocks and traces it, projects all thirty years and values
// the holding period one trial at a time. The statistics are the shipped
// ones. The differential tests and the fuzzer compare every output bit and
// every trace byte of the shipped trial loop with this.
#pragma once

#include <cstdint>

#include "src/generator.h"
#include "src/statistics.h"
#include "src/trace.h"

namespace propsim::reference {

// The trial's value by the measure (1 to 5), from its projection.
void run_trials(const propsim_scenario& inputs, double* trial_results, std::uint32_t seed,
                const trace_sink& trace);

// run_trials, then the shipped statistics over the results.
void run_simulation(const propsim_scenario& inputs, const propsim::outcome_buffers& out,
                    std::uint32_t seed, const trace_sink& trace);

}  // namespace propsim::reference
