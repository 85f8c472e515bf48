// `propsim run`: reads the scenario files, runs them and reports, as a
// function of its options so that the command line stays a thin layer.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "exit_status.h"
#include "scenario_loading.h"

namespace propsim_tools {

struct run_options {
    std::vector<std::string> scenario_files;
    std::string measure;                // a name, a number, "all", or empty: each file's own
    std::optional<std::uint32_t> seed;  // none: the clock
    std::optional<int> holding_years;   // none: each file's own
    std::string json_path, csv_path, svg_path, trace_path;  // empty: not written
    std::string cdf_path;     // every run's cumulative distribution on one chart
    std::string xlsx_path;    // every run's summary and sorted trial results, one workbook
    unsigned threads = 0;     // 0: one per core
    warning_policy warnings;  // quiet also silences the progress
};

// Prints the summary on `out` and messages on `err`; shows progress on
// standard error when it is a terminal. Returns the exit status.
int run_command(const run_options& options, std::ostream& out, std::ostream& err);

}  // namespace propsim_tools
