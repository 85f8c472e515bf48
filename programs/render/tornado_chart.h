// The tornado chart of a sensitivity run: one bar per input, from the mean
// with the input moved down to the mean with it moved up, around the base
// mean; the largest swing on top.
#pragma once

#include <string>

#include "scenario_file.h"
#include "sensitivity.h"

namespace propsim_tools {

std::string tornado_svg(const sensitivity_result& result, const scenario_input& scenario);

}  // namespace propsim_tools
