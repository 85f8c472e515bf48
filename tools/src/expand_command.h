// `propsim expand`: a scenario file written out as the simulation reads it.
#pragma once

#include <iosfwd>
#include <string>

#include "scenario_file.h"

namespace propsim_tools {

// The scenario as a scenario file, one field a line: scenario_json's document.
std::string expanded_scenario_text(const scenario_input& scenario);

// Writes the expanded scenario of `file` to `output` (standard output when
// empty or "-"). Messages go to `err`; returns the exit status.
int expand_command(const std::string& file, const std::string& output, std::ostream& out,
                   std::ostream& err);

}  // namespace propsim_tools
