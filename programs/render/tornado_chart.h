// The tornado chart of a sensitivity run: one bar per input, from the mean
// with the input moved down to the mean with it moved up, around the base
// mean; the largest swing on top.
#pragma once

#include <string>

#include "scenario_file.h"
#include "sensitivity.h"
#include "svg_document.h"

namespace propsim_tools {

// Laid out for `width` CSS pixels (within the range charts are drawn for).
std::string tornado_svg(const sensitivity_result& result, const scenario_input& scenario,
                        double width = default_chart_width);

}  // namespace propsim_tools
