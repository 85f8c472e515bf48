#include "scenario.h"

#include <gtest/gtest.h>

#include <iterator>

#include "test_support.h"

namespace {

using namespace propsim;
using namespace propsim_test;

TEST(BuildScenario, CopiesInputsAndFormsRunningSums)
{
    example_scenario e;
    e.capital_addition = filled(1.0);
    propsim::scenario_record r;
    build_scenario(r, e.inputs());

    for (int i = 0; i < YEAR_COUNT; ++i) {
        EXPECT_EQ(r.cumulative_capital[i], i + 1.0);
        EXPECT_EQ(r.gross_income[i], e.gross_income[i]);
        EXPECT_EQ(r.debt_balance[i], e.debt_balance[i]);
        EXPECT_EQ(r.basis_reduction_a[i], e.basis_reduction_a[i]);
    }
    EXPECT_EQ(r.cumulative_capital[29], 30.0);
    EXPECT_EQ(r.purchase_price, e.purchase_price);
    EXPECT_EQ(r.draw_for_capital, e.draw_for_capital);
    EXPECT_EQ(r.discount_rate, e.discount_rate);
}

TEST(BuildScenario, RunningSumRoundsAtEveryStep)
{
    example_scenario e;
    e.amortization_deduction = filled(0.1);
    e.financing_cost = 2.0;
    scenario_record r;
    build_scenario(r, e.inputs());

    double sum = 0.1;
    for (int i = 1; i < YEAR_COUNT; ++i) sum = sum + 0.1;
    EXPECT_EQ(bits_of(r.cumulative_amortization[29]), bits_of(sum));
    EXPECT_NE(r.cumulative_amortization[29], 30 * 0.1);  // not a multiple: a running sum
    EXPECT_EQ(bits_of(r.unamortized_cost[29]), bits_of(2.0 - sum));
}

TEST(BuildScenario, UnamortizedCostGoesNegativeUnclamped)
{
    example_scenario e;
    e.financing_cost = 1000.0;
    e.amortization_deduction = filled(300.0);
    scenario_record r;
    build_scenario(r, e.inputs());

    EXPECT_EQ(r.unamortized_cost[0], 700.0);
    EXPECT_EQ(r.unamortized_cost[2], 100.0);
    EXPECT_EQ(r.unamortized_cost[3], -200.0);
    EXPECT_EQ(r.unamortized_cost[29], 1000.0 - 9000.0);
}

TEST(BuildScenario, NullSeriesIsDetected)
{
    example_scenario e;
    EXPECT_TRUE(has_all_series(e.inputs()));
#define SERIES_MEMBER_(name, ...) &in.name,
    for (std::size_t which = 0;; ++which) {
        propsim_scenario in = e.inputs();
        const double** fields[] = {PROPSIM_SERIES_FIELDS(SERIES_MEMBER_)};
        if (which == std::size(fields)) break;
        *fields[which] = nullptr;
        EXPECT_FALSE(has_all_series(in)) << "series " << which;
    }
#undef SERIES_MEMBER_
}

}  // namespace
