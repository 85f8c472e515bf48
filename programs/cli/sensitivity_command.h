// `propsim sensitivity`: which input of one scenario file drives the outcome.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "scenario_loading.h"
#include "sensitivity.h"

namespace propsim_tools {

struct sensitivity_options {
    std::string scenario_file;
    std::string measure;                // a name or number; empty: the file's own
    std::optional<std::uint32_t> seed;  // none: the clock
    double change = default_change;     // relative, 0 to 1
    double points = default_points;     // absolute, 0 to 1
    std::string json_path, csv_path, svg_path,
        xlsx_path;         // empty: not written; "-": standard output
    unsigned threads = 0;  // 0: one per core
    warning_policy warnings;
};

// Prints the table on `out` (on `err` when an output takes standard output)
// and messages on `err`. Returns the exit status.
int sensitivity_command(const sensitivity_options& options, std::ostream& out, std::ostream& err);

}  // namespace propsim_tools
