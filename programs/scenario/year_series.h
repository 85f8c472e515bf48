// A thirty-year series of a scenario.
#pragma once

#include <array>
#include <string>

#include "propsim.h"

namespace propsim_tools {

// Index i stands for the end of year i+1.
using year_series = std::array<double, PROPSIM_YEAR_COUNT>;

// The growth a series' rule was written with: where the rule lies in the
// file ("market_value", "gross_income.sum[1]") and its rate a year.
struct rule_growth {
    std::string path;
    double rate = 0.0;
};

}  // namespace propsim_tools
