// The search's answer as the terminal shows it.
#pragma once

#include <string>
#include <string_view>

#include "solve.h"

namespace propsim_tools {

// What the terminal shows: the value, the statistic it reaches, the bracket
// and the runs.
std::string solve_text(const solve_result& result, std::string_view scenario_name);

}  // namespace propsim_tools
