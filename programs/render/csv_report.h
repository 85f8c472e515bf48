// One run's sorted trial results as CSV: a header line, then
// "position,result" for positions 1 to 10,000 in ascending order of result; a
// trial without a result has an empty result, at its sorted place.
#pragma once

#include <string>

#include "simulation_run.h"

namespace propsim_tools {

std::string trial_results_csv(const simulation_outputs& outputs);

}  // namespace propsim_tools
