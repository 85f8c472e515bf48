// The sensitivity analysis as the JSON document the program and the server
// write.
#pragma once

#include <nlohmann/json.hpp>

#include "sensitivity.h"

namespace propsim_tools {

// {"base": {"mean", "P5", "P95", "share_below_threshold"}, "change": ...,
//  "points" (a property description's only),
//  "inputs": [{"field", "low_value", "high_value", "low": {...}, "high": {...}}, ...],
//  "no_effect": [field, ...], "measure", "holding_years", "seed", "threshold"}:
// a series' values are its thirty numbers; a figure that is none is null.
nlohmann::ordered_json sensitivity_document(const sensitivity_result& result);

}  // namespace propsim_tools
