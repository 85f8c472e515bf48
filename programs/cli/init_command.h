// `propsim init [FILE]`: a starter property file to edit and run.
#pragma once

#include <iosfwd>
#include <string>

namespace propsim_tools {

// Writes the starter file to `output` (standard output when empty or "-").
// A regular file already there is someone's scenario: it is refused, not
// replaced. Messages go to `err`; returns the exit status.
int init_command(const std::string& output, std::ostream& out, std::ostream& err);

}  // namespace propsim_tools
