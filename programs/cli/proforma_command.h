// `propsim proforma`: the base case of one scenario file, year by year.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "scenario_loading.h"

namespace propsim_tools {

struct proforma_options {
    std::string scenario_file;
    std::string measure;                         // a name or number; empty: the file's own
    std::optional<int> holding_years;            // none: the file's own
    std::string json_path, csv_path, xlsx_path;  // empty: not written; "-": standard output
    warning_policy warnings;
};

// Prints the pro forma on `out` (on `err` when an output takes standard
// output) and messages on `err`. Returns the exit status.
int proforma_command(const proforma_options& options, std::ostream& out, std::ostream& err);

}  // namespace propsim_tools
