// One simulation through the library's seeded entry, with its outputs held
// in owned buffers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "propsim.h"
#include "scenario_file.h"

namespace propsim_tools {

struct simulation_outputs {
    std::vector<double> trial_results = std::vector<double>(PROPSIM_TRIAL_COUNT);  // sorted
    std::array<double, PROPSIM_BIN_COUNT> bin_centres{};
    std::array<double, PROPSIM_BIN_COUNT> bin_shares{};
    std::array<double, PROPSIM_PERCENTILE_COUNT> percentiles{};  // [k] is P(k+1)
    double mean_result = 0.0;
    int failure_flag = 0;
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

}  // namespace propsim_tools
