// The outputs of a command that prints a report and may write files: each
// file written whole once the report is made, "-" for standard output.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "output_rule.h"

namespace propsim_tools {

// True when the outputs can be written beside the command's `inputs`;
// otherwise says why on `err` ("propsim: ...").
bool outputs_can_be_written(const std::vector<requested_output>& outputs,
                            const std::vector<std::string>& inputs, std::ostream& err);

// Writes each asked-for output's content (contents[i] for outputs[i]) and
// the report: the report goes to `out`, or to `err` when an output takes
// standard output. Returns the exit status.
int write_command_outputs(const std::vector<requested_output>& outputs,
                          const std::vector<std::string>& contents, const std::string& report,
                          std::ostream& out, std::ostream& err);

}  // namespace propsim_tools
