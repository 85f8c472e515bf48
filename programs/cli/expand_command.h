// `propsim expand`: a scenario file written out as the simulation reads it.
#pragma once

#include <iosfwd>
#include <string>

#include "scenario_file.h"

namespace propsim_tools {

// Writes the expanded scenario of `file` to `output` (standard output when
// empty or "-"). Messages go to `err`; returns the exit status.
int expand_command(const std::string& file, const std::string& output, std::ostream& out,
                   std::ostream& err);

}  // namespace propsim_tools
