// Reducing the 10,000 trial results to what the caller receives.
#pragma once

#include <limits>

#include "lane_widths.h"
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

// Every NaN the library computes leaves it as this one quiet NaN. Which NaN
// an operation on two NaNs yields (its sign, its payload) depends on the order
// in which the compiler put the operands of a commutative operation, and so
// on the compiler and its optimisation; one NaN gives every build the same
// bits.
inline double canonical_nan(double x)
{
    return x != x ? std::numeric_limits<double>::quiet_NaN() : x;
}

// Sorts trial_results in place (ascending; -0.0 before +0.0; every NaN after
// every number, those with the sign bit first, each group in the IEEE total
// order of its bit patterns) and fills the histogram, the mean, the
// percentiles and the failure flag. The extremes that set the bins are those
// of the results in trial order, NO_SOLUTION left out. In the instruction
// set of the widest width the processor has, or of the one given (the same
// bits in each; a width the processor lacks runs in the baseline).
void summarise_results(const outcome_buffers& out, vector_width width = vector_width::widest);

}  // namespace propsim
