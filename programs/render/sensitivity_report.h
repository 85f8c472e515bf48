// The sensitivity analysis as a table for the terminal and as CSV.
#pragma once

#include <string>

#include "sensitivity.h"

namespace propsim_tools {

// The table for the terminal, the largest swing first.
std::string sensitivity_text(const sensitivity_result& result, const scenario_input& scenario);

// field,low_value,high_value,low_mean,high_mean,swing,low_P5,...: a series'
// values as its factor ("x0.9").
std::string sensitivity_csv(const sensitivity_result& result);

// How a series was moved, every year alike: its factor ("x0.9", "x1.1").
std::string series_factor_text(bool high, double change);

}  // namespace propsim_tools
