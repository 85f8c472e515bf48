// One run of the propsim program: a scenario file, a measure, and what the
// simulation gave.
#pragma once

#include <cstdint>
#include <string>

#include "measures.h"
#include "run_summary.h"
#include "scenario_file.h"
#include "simulation_run.h"

namespace propsim_tools {

struct scenario_run {
    std::string file;            // as given on the command line
    std::string stem;            // the file name without folder and extension
    std::size_t file_index = 0;  // its place among the files given
    const scenario_input* scenario = nullptr;
    const measure_info* measure = nullptr;
    int holding_years = 0;
    std::uint32_t seed = 0;
    simulation_result result;
    run_summary summary{};
};

}  // namespace propsim_tools
