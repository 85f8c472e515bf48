#include "run_summary.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace propsim_tools {

std::optional<double> result_value(double value)
{
    if (value == PROPSIM_NO_SOLUTION) return std::nullopt;
    return value;
}

namespace {

// What one pass over the results gathers: the counts, the sum of the squared
// deviations from `mean` (see summarise_run), and with SUM the results' own
// sum in their order.
struct results_pass {
    int with_result = 0;
    int below = 0;
    double squares = 0.0;
    double sum = 0.0;
};

// Two running sums of squares a vector, the places 0 and 1 modulo four in
// one and 2 and 3 in the other: the lanes' additions are each one rounded
// addition, on every processor. A comparison of vectors gives all ones in a
// lane where it holds; a square masked out is +0.0, which leaves a sum of
// squares as it was (it starts at +0.0 and never holds -0.0).
using two_doubles = double __attribute__((vector_size(2 * sizeof(double))));
using two_masks = long long __attribute__((vector_size(2 * sizeof(long long))));

template <bool SUM>
results_pass pass_over(std::span<const double> results, double mean, double threshold)
{
    results_pass p;
    const two_doubles no_solution = {PROPSIM_NO_SOLUTION, PROPSIM_NO_SOLUTION};
    const two_doubles means = {mean, mean};
    const two_doubles thresholds = {threshold, threshold};
    two_doubles squares[2] = {};
    two_masks with_result = {};  // counts: subtracting a lane's mask, -1, adds one
    two_masks below = {};
    // Two results from `at`, into the running sums of `half`.
    const auto take = [&](const double* at, int half) __attribute__((always_inline))
    {
        two_doubles x;
        std::memcpy(&x, at, sizeof x);
        const two_masks counted = x != no_solution;
        const two_doubles d = x - means;
        squares[half] +=
            reinterpret_cast<two_doubles>(reinterpret_cast<two_masks>(d * d) & counted);
        with_result -= counted;
        below -= counted & (x < thresholds);
        if constexpr (SUM) {
            p.sum += counted[0] != 0 ? x[0] : -0.0;  // -0.0 leaves any sum as it was
            p.sum += counted[1] != 0 ? x[1] : -0.0;
        }
    };
    const std::size_t n = results.size();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        take(&results[i], 0);
        take(&results[i + 2], 1);
    }
    // The last few, at their places modulo four, the rest of the four places
    // NO_SOLUTION, which counts for nothing.
    if (i < n) {
        double last[4] = {PROPSIM_NO_SOLUTION, PROPSIM_NO_SOLUTION, PROPSIM_NO_SOLUTION,
                          PROPSIM_NO_SOLUTION};
        std::memcpy(last, &results[i], (n - i) * sizeof(double));
        take(&last[0], 0);
        take(&last[2], 1);
    }
    p.with_result = static_cast<int>(with_result[0] + with_result[1]);
    p.below = static_cast<int>(below[0] + below[1]);
    p.squares = (squares[0][0] + squares[0][1]) + (squares[1][0] + squares[1][1]);
    return p;
}

}  // namespace

run_summary summarise_run(const summary_inputs& outputs, const measure_info& measure,
                          double discount_rate)
{
    run_summary s{};
    s.threshold = poor_outcome_threshold(measure, discount_rate);
    s.mean = result_value(outputs.mean_result);
    for (std::size_t i = 0; i < summary_percentiles.size(); ++i)
        s.percentiles[i] = result_value(outputs.percentile(summary_percentiles[i]));

    // The squares are summed from the given mean in the pass that counts the
    // results (and sums them, where the mean may not be theirs): the sum's
    // one chain of additions and the squares' four then overlap. A mean that
    // is not the sum's gets the squares' pass again from the sum's mean.
    const double given_mean = outputs.mean_result;
    results_pass p = outputs.mean_is_the_libraries
                         ? pass_over<false>(outputs.trial_results, given_mean, s.threshold)
                         : pass_over<true>(outputs.trial_results, given_mean, s.threshold);
    s.trials_with_result = p.with_result;
    s.trials_without_result = static_cast<int>(outputs.trial_results.size()) - p.with_result;
    if (s.trials_with_result > 0)
        s.share_below = static_cast<double>(p.below) / s.trials_with_result;
    if (s.trials_with_result > 1) {
        if (!outputs.mean_is_the_libraries) {
            // The deviations from the mean, not a difference of sums.
            const double mean = p.sum / s.trials_with_result;
            if (std::bit_cast<std::uint64_t>(mean) != std::bit_cast<std::uint64_t>(given_mean))
                p.squares = pass_over<false>(outputs.trial_results, mean, s.threshold).squares;
        }
        const double deviation = std::sqrt(p.squares / (s.trials_with_result - 1));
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

run_summary summarise_run(const simulation_result& run, const measure_info& measure,
                          double discount_rate)
{
    const simulation_outputs& o = run.outputs;
    return summarise_run(summary_inputs{o.trial_results, o.percentiles, o.mean_result, true},
                         measure, discount_rate);
}

}  // namespace propsim_tools
