// Reducing the 10,000 trial results to what the caller receives.
#pragma once

#include "propsim.h"

namespace propsim {

inline constexpr int TRIAL_COUNT = 10000;
inline constexpr int BIN_COUNT = 24;
inline constexpr int PERCENTILE_COUNT = 99;
inline constexpr int FAILURE_LIMIT = 99;  // this many failed trials raise the flag

// The caller's six buffers: trial_results (TRIAL_COUNT, in-out), bin_centres
// and bin_shares (BIN_COUNT), failure_flag, percentiles (PERCENTILE_COUNT),
// mean_result.
using outcome_buffers = propsim_outputs;

// The order in which results are sorted: ascending, -0.0 before +0.0, every
// NaN after every number. A strict weak order (a plain `<` is not one once a
// NaN is present, and std::sort may then run off the array).
bool sorts_before(double a, double b);

// Sorts trial_results in place and fills the histogram, the mean, the
// percentiles and the failure flag. The extremes that set the bins are those
// of the results in trial order, NO_SOLUTION left out.
void summarise_results(const outcome_buffers& out);

}  // namespace propsim
