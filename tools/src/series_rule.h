// A thirty-year series as a scenario file writes it: thirty numbers, or a rule
// that generates them.
//
// Rules (years count from 1; "years" and "then" may follow any of them):
//   {"value": v}                   v in every year
//   {"start": s, "growth": g}      s in year 1, then each year the one before times (1 + g)
//   {"start": s, "step": d}        s in year 1, then each year the one before plus d
//   ..., "years": n, "then": t     the rule for years 1 to n, t (default 0) after them
#pragma once

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "scenario_file.h"

namespace propsim_tools {

// The series that `value` describes; throws content_error naming `path`.
year_series series_value(const nlohmann::json& value, std::string_view path);

}  // namespace propsim_tools
