// One simulation: the trial loop over a master scenario, then the statistics.
#pragma once

#include <cstdint>

#include "generator.h"
#include "lane_widths.h"
#include "scenario.h"
#include "statistics.h"
#include "trace.h"

namespace propsim {

// True when the processor runs the trial loop in that width (always for
// widest and the baseline).
bool processor_runs(vector_width width);

// Runs TRIAL_COUNT trials: each shocks the master by its draws (and traces
// them), projects the holding period and stores its value by the measure into
// trial_results[c] (nothing is stored for a number that names no measure).
// The trials go several at a time, side by side in vector lanes.
void run_trials(const scenario_record& master, const simulation_settings& settings,
                double* trial_results, generator_state& generator, const trace_sink& trace,
                vector_width width = vector_width::widest);

// The whole simulation, the one path of every entry: builds the master
// record and the settings from the caller's arguments, seeds the generator,
// runs the trials and summarises their results.
// Every pointer of `inputs` and `out` must be valid.
void run_simulation(const propsim_scenario& inputs, const outcome_buffers& out, std::uint32_t seed,
                    generator_state& generator, const trace_sink& trace,
                    vector_width width = vector_width::widest);

}  // namespace propsim
