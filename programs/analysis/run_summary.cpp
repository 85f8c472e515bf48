#include "run_summary.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace propsim_tools {

std::optional<double> result_value(double value)
{
    if (value == PROPSIM_NO_SOLUTION) return std::nullopt;
    return value;
}

run_summary summarise_run(const summary_inputs& outputs, const measure_info& measure,
                          double discount_rate)
{
    run_summary s{};
    s.threshold = poor_outcome_threshold(measure, discount_rate);
    s.mean = result_value(outputs.mean_result);
    for (std::size_t i = 0; i < summary_percentiles.size(); ++i)
        s.percentiles[i] = result_value(outputs.percentile(summary_percentiles[i]));

    // The squares of the deviations are summed in the same pass as the
    // results, from the library's mean: the two chains of additions then
    // overlap. That mean is the sum below over the same count, in the same
    // order, so it is the same double; outputs whose mean is not (a caller's
    // own) get the pass again from the mean of their sum.
    const double given_mean = outputs.mean_result;
    int below = 0;
    double sum = 0.0;
    double squares = 0.0;
    for (const double r : outputs.trial_results) {
        if (r == PROPSIM_NO_SOLUTION) {
            ++s.trials_without_result;
            continue;
        }
        ++s.trials_with_result;
        sum += r;
        squares += (r - given_mean) * (r - given_mean);
        if (r < s.threshold) ++below;
    }
    if (s.trials_with_result > 0) s.share_below = static_cast<double>(below) / s.trials_with_result;
    if (s.trials_with_result > 1) {
        // The deviations from the mean, not a difference of sums.
        const double mean = sum / s.trials_with_result;
        if (std::bit_cast<std::uint64_t>(mean) != std::bit_cast<std::uint64_t>(given_mean)) {
            squares = 0.0;
            for (const double r : outputs.trial_results)
                if (r != PROPSIM_NO_SOLUTION) squares += (r - mean) * (r - mean);
        }
        const double deviation = std::sqrt(squares / (s.trials_with_result - 1));
        s.standard_error = deviation / std::sqrt(static_cast<double>(s.trials_with_result));
    }
    return s;
}

run_summary summarise_run(const simulation_outputs& outputs, const measure_info& measure,
                          double discount_rate)
{
    return summarise_run(
        summary_inputs{outputs.trial_results, outputs.percentiles, outputs.mean_result}, measure,
        discount_rate);
}

}  // namespace propsim_tools
