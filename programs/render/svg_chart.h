// A histogram chart of one run's 24 bins as a standalone SVG document: axes
// with units and labelled ticks, the mean and the 5th, 50th and 95th
// percentiles marked, and the failure share in the caption.
#pragma once

#include <string>

#include "scenario_run.h"
#include "svg_document.h"

namespace propsim_tools {

std::string histogram_svg(const scenario_run& run);

}  // namespace propsim_tools
