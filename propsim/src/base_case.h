// The scenario projected as it stands, without shocks, over all thirty years:
// every year held, and a sale at its end, by the trials' own year steps.
#pragma once

#include "propsim.h"
#include "scenario.h"

namespace propsim {

// Fills every field of `out`: the values a trial whose shock factors are all
// 1 works out, with the same bits.
void project_base_case(const scenario_record& master, propsim_projection& out);

}  // namespace propsim
