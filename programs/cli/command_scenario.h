// The one scenario file of a command that runs one measure of it, read with
// its warnings reported.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "measures.h"
#include "output_rule.h"
#include "scenario_loading.h"

namespace propsim_tools {

struct command_scenario {
    scenario_input scenario;
    nlohmann::json document;      // the file as read, for what moves its inputs
    const measure_info* measure;  // the option's, else the file's own, else the default
};

// The file read and its measure chosen by `measure_option`, once the option
// names a measure (or is empty) and the command's `outputs` can be written;
// nothing, with the message on `err`, when one of these fails, the file
// cannot be read or --strict refuses its warnings.
std::optional<command_scenario> load_command_scenario(const std::string& file,
                                                      std::string_view measure_option,
                                                      const warning_policy& warnings,
                                                      const std::vector<requested_output>& outputs,
                                                      std::ostream& err);

}  // namespace propsim_tools
