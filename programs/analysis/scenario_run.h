// One run of the propsim program: a scenario file, a measure, and what the
// simulation gave.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A scenario file's name without its folders and extension ("office" for
// "data/office.json"): its runs' stem, which names their outputs and titles
// a scenario without a name.
std::string file_stem(std::string_view file);

// The runs of one scenario file, the program's and the server's alike: one
// for each measure `measure_option` asks for (see chosen_measures), in the
// measures' order, all with `seed`, over `holding_years` where given, else
// the file's own. `scenario` must outlive them.
std::vector<scenario_run> runs_of_file(const std::string& file, std::size_t file_index,
                                       const scenario_input& scenario,
                                       std::string_view measure_option,
                                       std::optional<int> holding_years, std::uint32_t seed);

}  // namespace propsim_tools
