// What in a scenario is almost certainly a mistake, though the simulation
// would run it: a percentage where a fraction is meant, a negative price, a
// loan larger than the purchase, and the like. Each warning names the field
// and the likely fix; nothing is changed.
#pragma once

#include <string>
#include <vector>

#include "scenario_file.h"

namespace propsim_tools {

struct plausibility_warning {
    std::string field;    // "discount_rate", "market_value.growth", "loan.rate", ...
    std::string message;  // "8 means 800%; did you mean 0.08?"
};

// The warnings of a scenario as read, the growth of the rules its series
// were written with among them.
std::vector<plausibility_warning> plausibility_warnings(const scenario_input& scenario);

}  // namespace propsim_tools
