// The trial loop in two lanes, in the baseline instruction set: the loop of
// every processor without a wider one, and of every other architecture.
#include "trial_loop.h"

// All of this file is code over lanes (see PROPSIM_LANES_BEGIN).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace propsim {

void projected_trials_sse2(const trial_setup& t) { run_projected_trials<two_lanes>(t); }

}  // namespace propsim
