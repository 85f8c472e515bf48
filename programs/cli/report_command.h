// `propsim report`: one scenario file's run, pro forma and sensitivity as a
// single HTML document to send.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "scenario_loading.h"

namespace propsim_tools {

struct report_options {
    std::string scenario_file;
    std::string output_path = "-";      // "-": standard output
    std::string measure;                // a name or number; empty: the file's own
    std::optional<std::uint32_t> seed;  // none: the clock
    std::string paper = "a4";           // the paper it is laid out for in print
    warning_policy warnings;
};

// Writes the report and messages on `err`. Returns the exit status.
int report_command(const report_options& options, std::ostream& out, std::ostream& err);

}  // namespace propsim_tools
