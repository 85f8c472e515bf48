// A histogram chart of one run's 24 bins as a standalone SVG document: axes
// with units and labelled ticks, the mean and the 5th, 50th and 95th
// percentiles marked, and the failure share in the caption.
#pragma once

#include <string>

#include "scenario_run.h"
#include "svg_document.h"

namespace propsim_tools {

// Laid out for `width` CSS pixels (within the range charts are drawn for).
std::string histogram_svg(const scenario_run& run, double width = default_chart_width);

}  // namespace propsim_tools
