#include "simulation.h"

#include <gtest/gtest.h>

#include <limits>

#include "perturbation.h"
#include "reference/projection.h"
#include "reference/valuation.h"
#include "test_support.h"

namespace {

using namespace propsim;
using namespace propsim_test;
using reference::internal_rate_of_return;
using reference::net_present_value;
using reference::projection_record;

struct simulated : outputs {
    captured_trace trace;

    simulated(const example_scenario& e, std::uint32_t seed, bool keep_trace = false)
    {
        generator_state g;
        run_simulation(e.inputs(), buffers(), seed, g, keep_trace ? trace.sink() : trace_sink{});
    }
};

// With no shocks every trial values the master itself, so each measure can be
// checked against a direct valuation of one projection.
TEST(Simulation, EachMeasureValuesItsPairOfSeries)
{
    example_scenario e;
    e.price_volatility = e.value_volatility = e.income_volatility = e.loss_volatility = 0.0;
    scenario_record master;
    build_scenario(master, e.inputs());
    projection_record p;
    p.project_years(master);
    const int years = e.holding_years;
    const double expected[] = {
        net_present_value(p.initial_investment, p.after_tax_proceeds.data(),
                          p.after_tax_cash_flow.data(), e.discount_rate, years),
        net_present_value(p.initial_investment, p.before_tax_proceeds.data(),
                          p.before_tax_cash_flow.data(), e.discount_rate, years),
        internal_rate_of_return(p.initial_investment, p.after_tax_proceeds.data(),
                                p.after_tax_cash_flow.data(), years),
        internal_rate_of_return(p.initial_investment, p.before_tax_proceeds.data(),
                                p.before_tax_cash_flow.data(), years),
        net_present_value(p.initial_investment, p.after_tax_proceeds.data(),
                          p.after_tax_cash_flow.data(), 0.0, years),
    };
    for (int measure = 1; measure <= 5; ++measure) {
        e.measure = measure;
        const simulated s(e, 42);
        const double v = expected[measure - 1];
        EXPECT_NE(v, NO_SOLUTION);
        for (const double r : s.trial_results) ASSERT_EQ(bits_of(r), bits_of(v)) << measure;
        for (const double c : s.bin_centres) EXPECT_EQ(c, v);
        EXPECT_GT(s.bin_shares[23], 0.9999);
        double sum = 0.0;
        for (int c = 0; c < TRIAL_COUNT; ++c) sum = sum + v;
        EXPECT_EQ(bits_of(s.mean_result), bits_of(sum / TRIAL_COUNT));
        EXPECT_EQ(s.failure_flag, 0);
    }
    // The five measures differ from each other.
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b) EXPECT_NE(expected[a], expected[b]) << a << b;
}

TEST(Simulation, TrialJTracesGeneratorOutput4JPlus4)
{
    example_scenario e;
    const std::uint32_t seed = 1234567u;
    const simulated s(e, seed, true);
    ASSERT_EQ(s.trace.lines, 3 * TRIAL_COUNT);
    const std::vector<std::string> lines = split_lines(s.trace.text);
    ASSERT_EQ(lines.size(), 3u * TRIAL_COUNT);

    generator_state g;
    seed_generator(g, seed);
    for (int j = 0; j < TRIAL_COUNT; ++j) {
        for (int d = 0; d < 3; ++d) next_random(g);
        const int index = TOP_QUANTILE_INDEX * next_random(g) / RANDOM_MAX;
        ASSERT_EQ(lines[3 * j].rfind("Purchase Price = ", 0), 0u) << j;
        ASSERT_EQ(lines[3 * j + 1], "Random Number (4) = " + std::to_string(index)) << j;
        char quantile[TRACE_LINE_MAX];
        ASSERT_EQ(lines[3 * j + 2],
                  "Cume PDF (4) = " +
                      std::string(quantile, format_general6(quantile, normal_quantiles[index])))
            << j;
    }
}

TEST(Simulation, SameSeedSameOutputsOtherSeedOtherOutputs)
{
    example_scenario e;
    e.measure = PROPSIM_IRR_AFTER_TAX;
    const simulated a(e, 77), b(e, 77), c(e, 78);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(std::is_sorted(a.trial_results.begin(), a.trial_results.end()));
    EXPECT_GT(a.percentiles[98], a.percentiles[0]);
}

TEST(Simulation, ReservedFieldsChangeNothing)
{
    example_scenario e;
    const simulated plain(e, 5);
    for (const double odd : {1e300, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()}) {
        example_scenario f = e;
        f.reserved_a = odd;
        f.reserved_b = -odd;
        EXPECT_TRUE(simulated(f, 5) == plain) << odd;
    }
}

TEST(Simulation, MeasureOutsideTheRangeSummarisesTheCallersEntries)
{
    example_scenario e;
    for (const int measure : {0, 6, -1}) {
        e.measure = measure;
        outputs o;
        for (int c = 0; c < TRIAL_COUNT; ++c) o.trial_results[c] = TRIAL_COUNT - 1 - c;
        generator_state g;
        captured_trace trace;
        run_simulation(e.inputs(), o.buffers(), 3, g, trace.sink());
        EXPECT_EQ(trace.lines, 3 * TRIAL_COUNT);
        for (int c = 0; c < TRIAL_COUNT; ++c) ASSERT_EQ(o.trial_results[c], c);
        EXPECT_EQ(o.mean_result, 4999.5);
    }
}

TEST(Simulation, HoldingPeriodOutsideOneTo30HasNoSolution)
{
    for (const int years :
         {0, -3, 31, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        for (const int measure : {1, 3, 5}) {
            example_scenario e;
            e.holding_years = years;
            e.measure = measure;
            const simulated s(e, 9, true);
            EXPECT_EQ(s.trace.lines, 3 * TRIAL_COUNT);
            for (const double r : s.trial_results) ASSERT_EQ(r, NO_SOLUTION);
            EXPECT_EQ(s.failure_flag, 1);
            EXPECT_EQ(s.mean_result, NO_SOLUTION);
        }
    }
}

TEST(Simulation, EveryHoldingPeriodIsValued)
{
    example_scenario e;
    e.measure = PROPSIM_NET_AFTER_TAX;
    for (int years = 1; years <= YEAR_COUNT; ++years) {
        e.holding_years = years;
        const simulated s(e, 11);
        EXPECT_EQ(s.failure_flag, 0) << years;
        EXPECT_NE(s.mean_result, NO_SOLUTION) << years;
    }
}

}  // namespace
