// The outputs of a command that prints a report and may write files: each
// file written whole once the report is made, "-" for standard output.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace propsim_tools {

struct requested_output {
    std::string option;  // "--json", for messages
    std::string path;    // empty: not asked for
};

// Why the requested outputs cannot be written, found before any work: two
// of them "-", two the same file, a folder missing. Nothing when they can.
std::optional<std::string> output_request_problem(const std::vector<requested_output>& outputs);

// True when they can; otherwise says why on `err` ("propsim: ...").
bool outputs_can_be_written(const std::vector<requested_output>& outputs, std::ostream& err);

// Writes each asked-for output's content (contents[i] for outputs[i]) and
// the report: the report goes to `out`, or to `err` when an output takes
// standard output. Returns the exit status.
int write_command_outputs(const std::vector<requested_output>& outputs,
                          const std::vector<std::string>& contents, const std::string& report,
                          std::ostream& out, std::ostream& err);

}  // namespace propsim_tools
