// A scenario file read from disk, or the message that says why it cannot be.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <variant>

#include "scenario_file.h"

namespace propsim_tools {

// "FILE: MESSAGE" or "FILE:LINE:COLUMN: MESSAGE", without the program's name.
using scenario_load_result = std::variant<scenario_input, std::string>;

scenario_load_result load_scenario_file(const std::string& file);

// The scenario, or nothing when it cannot be read, after saying why on `err`
// ("propsim: FILE: MESSAGE").
std::optional<scenario_input> load_scenario_reporting(const std::string& file, std::ostream& err);

}  // namespace propsim_tools
