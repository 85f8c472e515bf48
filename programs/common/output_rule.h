// The one rule every output of the programs follows, checked before any
// work: each output can be written where it points, at most one of them is
// standard output, no two are one file, and none is a file the command
// reads, whatever spelling or link names it.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace propsim_tools {

struct requested_output {
    std::string option;  // "--json", for messages
    std::string path;    // a path, or "-" for standard output; empty: not asked for
};

struct output_check {
    std::optional<std::string> problem;  // why the outputs cannot be written, or nothing
    bool takes_standard_output = false;  // one of them is standard output
};

// Checks `outputs` against each other and against the `inputs` the command
// reads.
output_check check_outputs(const std::vector<requested_output>& outputs,
                           const std::vector<std::string>& inputs);

// A report is an output too: flushes `report` (standard output or standard
// error, named by `name`) and says what was lost, or nothing when all of it
// went out.
std::optional<std::string> report_problem(std::ostream& report, std::string_view name);

}  // namespace propsim_tools
