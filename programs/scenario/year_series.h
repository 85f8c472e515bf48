// A thirty-year series of a scenario.
#pragma once

#include <array>

#include "propsim.h"

namespace propsim_tools {

// Index i stands for the end of year i+1.
using year_series = std::array<double, PROPSIM_YEAR_COUNT>;

}  // namespace propsim_tools
