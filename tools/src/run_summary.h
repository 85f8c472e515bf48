// The figures an analyst reads off one simulation.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "measures.h"
#include "simulation_run.h"

namespace propsim_tools {

// The percentiles shown in summaries, as p of P(p).
inline constexpr std::array<int, 7> summary_percentiles{5, 10, 25, 50, 75, 90, 95};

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
};

// A percentile as shown: none for a trial without a result.
std::optional<double> result_value(double value);

// What a summary reads of a simulation's outputs, wherever the caller holds
// them (the library's entry summarises the caller's buffers in place).
struct summary_inputs {
    std::span<const double> trial_results;  // sorted
    std::span<const double, PROPSIM_PERCENTILE_COUNT> percentiles;
    double mean_result;
};

// Standard error of the mean: the sample standard deviation of the trials
// with a result over the square root of their number.
run_summary summarise_run(const summary_inputs& outputs, const measure_info& measure,
                          double discount_rate);
run_summary summarise_run(const simulation_outputs& outputs, const measure_info& measure,
                          double discount_rate);

}  // namespace propsim_tools
