// One simulation through the library's seeded entry, with its outputs held
// in owned buffers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "propsim.h"
#include "scenario_file.h"

namespace propsim_tools {

struct simulation_outputs {
    // PROPSIM_TRIAL_COUNT results, sorted, once a run has filled them; made
    // by the run, so that a run waiting its turn holds none.
    std::vector<double> trial_results;
    std::array<double, PROPSIM_BIN_COUNT> bin_centres{};
    std::array<double, PROPSIM_BIN_COUNT> bin_shares{};
    std::array<double, PROPSIM_PERCENTILE_COUNT> percentiles{};  // [k] is P(k+1)
    double mean_result = 0.0;
    int failure_flag = 0;

    // P(p), for p from 1 to PROPSIM_PERCENTILE_COUNT.
    double percentile(int p) const { return percentiles[static_cast<std::size_t>(p - 1)]; }
};

struct simulation_request {
    const scenario_input* scenario;
    int measure;
    int holding_years;
    std::uint32_t seed;
    bool keep_trace;  // collect the trace lines, else they are not even formatted
};

struct simulation_result {
    simulation_outputs outputs;
    std::string trace;  // the trace lines, when kept
};

// Runs the simulation; throws std::runtime_error if the library refuses it.
simulation_result run_simulation(const simulation_request& request);

// The same, the trial results written into `trial_results`, which the result
// then holds: sized to PROPSIM_TRIAL_COUNT if it is not, its values left as
// they are, since the library writes every trial's result (NO_SOLUTION where
// it has none). A caller making many runs hands the buffer of a run it no
// longer reads to the next, which then neither allocates nor clears 80 KB.
simulation_result run_simulation(const simulation_request& request,
                                 std::vector<double> trial_results);

// Receives trace lines, a block of whole lines at a time; false when it
// takes no more (the rest of the call's lines are then dropped).
using trace_consumer = std::function<bool(std::string_view lines)>;

// The trace lines of the request's simulation, byte for byte, handed to
// `consume` in blocks of whole lines as they are made, without valuing a
// single trial. A trial's lines follow from its draws alone, and the draws
// from the seed alone, whatever the measure: so the library is asked to draw
// and trace each trial under a number that names no measure, which values
// none. Throws std::runtime_error if the library refuses it.
void trace_simulation(const simulation_request& request, const trace_consumer& consume);

}  // namespace propsim_tools
