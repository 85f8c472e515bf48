// The starter property file `propsim init` writes: a property description
// that runs as it stands, each input commented with its unit.
#pragma once

#include <string_view>

namespace propsim_tools {

std::string_view starter_scenario_text();

}  // namespace propsim_tools
