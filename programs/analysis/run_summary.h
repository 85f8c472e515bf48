// The figures an analyst reads off one simulation.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "measures.h"
#include "simulation_run.h"
#include "summary_percentiles.h"

namespace propsim_tools {

struct run_summary {
    std::optional<double> mean;            // none when no trial had a result
    std::optional<double> standard_error;  // none with fewer than two results
    // P5 ... P95 in the order of summary_percentiles; none where the
    // percentile's trial had no result.
    std::array<std::optional<double>, summary_percentiles.size()> percentiles;
    double threshold;                   // 0, or the discount rate for an IRR
    std::optional<double> share_below;  // of the trials with a result; none without any
    int trials_with_result;
    int trials_without_result;

    // P(p) by name: percentile<50>() is the median.
    template <int p>
    const std::optional<double>& percentile() const
    {
        constexpr std::size_t index = summary_index(p);
        return percentiles[index];
    }
};

// A percentile as shown: none for a trial without a result.
std::optional<double> result_value(double value);

// What a summary reads of a simulation's outputs, wherever the caller holds
// them (the library's entry summarises the caller's buffers in place).
struct summary_inputs {
    std::span<const double> trial_results;  // sorted
    std::span<const double, PROPSIM_PERCENTILE_COUNT> percentiles;
    double mean_result;
    // True where mean_result is the library's own for these results (they
    // come straight from its call): it is then the sum of the results in
    // their order over their count, to the bit, and is not summed again.
    bool mean_is_the_libraries = false;

    // P(p), p from 1 to 99.
    double percentile(int p) const { return percentiles[static_cast<std::size_t>(p - 1)]; }
};

// Standard error of the mean: the sample standard deviation of the trials
// with a result over the square root of their number. The deviations are
// from the mean of those results (their sum in order over their count,
// whatever mean the outputs hold); their squares are summed in four running
// sums, one for the trials at each place modulo four, added as (s0 + s1) +
// (s2 + s3): four chains of additions side by side, the same bits everywhere.
run_summary summarise_run(const summary_inputs& outputs, const measure_info& measure,
                          double discount_rate);
run_summary summarise_run(const simulation_outputs& outputs, const measure_info& measure,
                          double discount_rate);
// The summary of a run's own outputs as run_simulation made them, whose mean
// is the library's.
run_summary summarise_run(const simulation_result& run, const measure_info& measure,
                          double discount_rate);

}  // namespace propsim_tools
