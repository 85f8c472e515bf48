// The figures of a run, from hand-made outputs, and a simulation through the
// library's seeded entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "file_io.h"
#include "run_summary.h"
#include "scenario_file.h"
#include "simulation_run.h"

namespace propsim_tools {
namespace {

const measure_info& npv = *find_measure(PROPSIM_NPV_AFTER_TAX);
const measure_info& irr = *find_measure(PROPSIM_IRR_AFTER_TAX);

// Sorted results: `failures` trials without a result, then the rest split
// evenly between `low` and `high`.
simulation_outputs two_values(int failures, double low, double high)
{
    simulation_outputs o;
    auto& r = o.trial_results;
    r.resize(PROPSIM_TRIAL_COUNT);
    std::fill(r.begin(), r.begin() + failures, PROPSIM_NO_SOLUTION);
    const int half = (PROPSIM_TRIAL_COUNT - failures) / 2;
    std::fill(r.begin() + failures, r.begin() + failures + half, low);
    std::fill(r.begin() + failures + half, r.end(), high);
    for (std::size_t k = 0; k < o.percentiles.size(); ++k) o.percentiles[k] = r[100 * (k + 1)];
    o.mean_result = (low + high) / 2;
    return o;
}

TEST(RunSummary, StandardErrorIsTheSampleDeviationOfResultsOverTheRootOfTheirCount)
{
    // 9,998 results, half 1.0 and half 3.0: every deviation from the mean of
    // 2.0 is 1, so the sample variance is 9998 / 9997.
    const run_summary s = summarise_run(two_values(2, 1.0, 3.0), npv, 0.08);
    EXPECT_EQ(s.trials_with_result, 9998);
    EXPECT_EQ(s.trials_without_result, 2);
    ASSERT_TRUE(s.standard_error);
    EXPECT_DOUBLE_EQ(*s.standard_error, std::sqrt(9998.0 / 9997.0) / std::sqrt(9998.0));
    EXPECT_EQ(s.mean, 2.0);
}

TEST(RunSummary, ShareBelowIsAgainstZeroForAmountsAndTheDiscountRateForRates)
{
    const simulation_outputs o = two_values(0, 0.05, 0.09);
    const run_summary as_amount = summarise_run(o, npv, 0.08);
    EXPECT_EQ(as_amount.threshold, 0.0);
    EXPECT_EQ(as_amount.share_below, 0.0);
    const run_summary as_rate = summarise_run(o, irr, 0.08);
    EXPECT_EQ(as_rate.threshold, 0.08);
    EXPECT_EQ(as_rate.share_below, 0.5);

    // A result equal to the threshold is not below it; failures are left out.
    const run_summary at_zero = summarise_run(two_values(100, -1.0, 0.0), npv, 0.08);
    EXPECT_EQ(at_zero.share_below, 0.5);
}

TEST(RunSummary, PercentilesInSummaryOrderWithNoneWhereATrialHadNoResult)
{
    // 600 failures: P1 to P5 fall on failed trials.
    const run_summary s = summarise_run(two_values(600, 10.0, 20.0), npv, 0.0);
    EXPECT_FALSE(s.percentiles[0]);     // P5 is at position 500
    EXPECT_EQ(s.percentiles[1], 10.0);  // P10
    EXPECT_EQ(s.percentiles[3], 10.0);  // P50, position 5,000
    EXPECT_EQ(s.percentiles[6], 20.0);  // P95
}

TEST(RunSummary, AllTrialsFailedLeavesEveryFigureEmpty)
{
    simulation_outputs o = two_values(PROPSIM_TRIAL_COUNT, 0.0, 0.0);
    o.mean_result = PROPSIM_NO_SOLUTION;
    const run_summary s = summarise_run(o, irr, 0.08);
    EXPECT_FALSE(s.mean);
    EXPECT_FALSE(s.standard_error);
    EXPECT_FALSE(s.share_below);
    EXPECT_EQ(s.trials_without_result, PROPSIM_TRIAL_COUNT);
}

scenario_input office()
{
    auto text = read_text_file(PROPSIM_EXAMPLES_DIR "/office-loan-reserve.json");
    return std::get<scenario_input>(parse_scenario(std::get<std::string>(text)));
}

// The standard error written out in two passes, the mean from the sum, the
// squares in a running sum for each place modulo four.
double two_pass_standard_error(const std::vector<double>& results)
{
    double sum = 0.0;
    int count = 0;
    for (const double r : results) {
        if (r == PROPSIM_NO_SOLUTION) continue;
        sum += r;
        ++count;
    }
    const double mean = sum / count;
    double squares[4] = {0.0, 0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < results.size(); ++i)
        if (results[i] != PROPSIM_NO_SOLUTION)
            squares[i % 4] += (results[i] - mean) * (results[i] - mean);
    const double all = (squares[0] + squares[1]) + (squares[2] + squares[3]);
    return std::sqrt(all / (count - 1)) / std::sqrt(static_cast<double>(count));
}

TEST(RunSummary, StandardErrorIsTheTwoPassFormulasToTheBitWhateverMeanIsGiven)
{
    // The library's own outputs (its mean is the results' own), and the same
    // results with a mean that is not theirs, which the summary does not use.
    const scenario_input s = office();
    for (const int measure : {PROPSIM_NPV_AFTER_TAX, PROPSIM_IRR_AFTER_TAX}) {
        const simulation_result run = run_simulation({&s, measure, 10, 3, false});
        simulation_outputs o = run.outputs;
        const double expected = two_pass_standard_error(o.trial_results);
        const measure_info& m = *find_measure(measure);
        EXPECT_EQ(summarise_run(o, m, 0.08).standard_error, expected) << m.name;
        // The run's own, whose mean is not summed again: the same.
        EXPECT_EQ(summarise_run(run, m, 0.08).standard_error, expected) << m.name;
        // Results not a whole number of fours: the last ones at their places.
        const std::vector<double> fewer(o.trial_results.begin(), o.trial_results.end() - 3);
        const summary_inputs part{fewer, o.percentiles, o.mean_result};
        EXPECT_EQ(summarise_run(part, m, 0.08).standard_error, two_pass_standard_error(fewer))
            << m.name;
        o.mean_result = std::nextafter(o.mean_result, 0.0);
        EXPECT_EQ(summarise_run(o, m, 0.08).standard_error, expected) << m.name;
        o.mean_result = PROPSIM_NO_SOLUTION;
        EXPECT_EQ(summarise_run(o, m, 0.08).standard_error, expected) << m.name;
    }
}

TEST(SimulationRun, SameSeedSameOutputsAndTheTraceOnlyWhenKept)
{
    const scenario_input s = office();
    const simulation_result a = run_simulation({&s, PROPSIM_IRR_AFTER_TAX, 10, 42, false});
    const simulation_result b = run_simulation({&s, PROPSIM_IRR_AFTER_TAX, 10, 42, true});
    const simulation_result c = run_simulation({&s, PROPSIM_IRR_AFTER_TAX, 10, 43, false});
    EXPECT_EQ(a.outputs.trial_results, b.outputs.trial_results);
    EXPECT_EQ(a.outputs.mean_result, b.outputs.mean_result);
    EXPECT_NE(a.outputs.trial_results, c.outputs.trial_results);
    EXPECT_TRUE(std::is_sorted(a.outputs.trial_results.begin(), a.outputs.trial_results.end()));

    EXPECT_TRUE(a.trace.empty());
    EXPECT_EQ(std::count(b.trace.begin(), b.trace.end(), '\n'), 3 * PROPSIM_TRIAL_COUNT);
    EXPECT_EQ(b.trace.rfind("Purchase Price = ", 0), 0u);
}

// The trace made without valuing a trial is the trace of the run itself,
// whatever its measure and holding period, in blocks of whole lines.
TEST(SimulationRun, TraceMadeAloneIsTheRunsOwn)
{
    scenario_input s = office();
    s.price_volatility = 0.3;  // prices that differ from trial to trial
    for (const measure_info& m : all_measures) {
        for (const int years : {1, 10, 30}) {
            const simulation_result run = run_simulation({&s, m.number, years, 7, true});
            std::string alone;
            trace_simulation({&s, m.number, years, 7, true}, [&](std::string_view block) {
                EXPECT_EQ(block.back(), '\n');
                alone.append(block);
                return true;
            });
            EXPECT_EQ(alone, run.trace) << m.name << " " << years;
        }
    }
}

}  // namespace
}  // namespace propsim_tools
