// Every run's cumulative distribution on one chart: for each result x, the
// share of all trials at or below it (trials without a result at the
// bottom, as in the percentiles), one labelled S-curve per run. Runs of
// amounts and runs of rates get a panel each, with a line at 0 or at the
// discount rate.
#pragma once

#include <span>
#include <string>

#include "scenario_run.h"
#include "svg_document.h"

namespace propsim_tools {

// Laid out for `width` CSS pixels (within the range charts are drawn for).
std::string cdf_svg(std::span<const scenario_run> runs, double width = default_chart_width);

}  // namespace propsim_tools
