// The pro forma as the JSON document the program and the server write.
#pragma once

#include <nlohmann/json.hpp>

#include "pro_forma.h"

namespace propsim_tools {

// {"initial_investment": ..., "years": [{"year": 1, "effective_income": ...,
// ..., "selling_cost": ...}, ... 30], "holding_years": ..., "measure": ...,
// "discount_rate": ..., "npv": ..., "irr": ..., "value": ...}; a value that is
// not finite, or none, is null. A property description's years hold its
// rows too ("potential_rent": ..., ...), followed by "sale", "metrics" and
// "labels" (each key's words).
nlohmann::ordered_json pro_forma_document(const pro_forma& p);

}  // namespace propsim_tools
