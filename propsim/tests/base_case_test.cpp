// The base-case entry through the real shared library: a projection worked
// out by hand, and the same bits as the trials give without shocks.
#include <gtest/gtest.h>

#include "library_host.h"
#include "propsim.h"
#include "propsim_fields.h"
#include "reference/valuation.h"
#include "simulation.h"
#include "test_support.h"

namespace {

using namespace propsim_test;

using project_fn = decltype(&propsim_project);

project_fn library_project() { return library_entry<decltype(propsim_project)>("propsim_project"); }

// A small property, every input a round number, worked through three years by
// hand. Price 900 and costs 20 + 10 with a loan of 600 and a reserve of 50:
// 380 paid in. Income 100 less 10 lost, cash costs 150: a shortfall every
// year, drawn from the reserve (10% interest) until it is empty.
struct hand_example : example_scenario {
    hand_example()
    {
        gross_income = filled(100.0);
        income_loss = filled(10.0);
        market_value = filled(1000.0);
        deductible_expense = filled(20.0);
        cash_expense = filled(150.0);
        capital_addition = filled(0.0);
        interest_deduction = filled(30.0);
        depreciation_deduction = filled(40.0);
        amortization_deduction = filled(2.0);
        debt_balance = filled(580.0);
        for (int i = 0; i < YEAR_COUNT; ++i) basis_reduction_a[i] = 40.0 * (i + 1);
        purchase_price = 900.0;
        acquisition_cost = 20.0;
        financing_cost = 10.0;
        loan_amount = 600.0;
        initial_reserve = 50.0;
        reserve_rate = 0.1;
        draw_for_shortfall = 1;
        draw_for_capital = 0;
        taxable_floor = 0.0;
        income_tax_rate = 0.3;
        capital_gains_rate = 0.2;
        recapture_rate = 0.25;
        selling_cost_rate = 0.05;
    }
};

TEST(BaseCase, ThreeYearsWorkedByHand)
{
    const project_fn project = library_project();
    ASSERT_NE(project, nullptr);
    const hand_example e;
    const propsim_scenario s = e.inputs();
    propsim_projection p{};
    ASSERT_EQ(project(&s, &p), PROPSIM_OK);

    EXPECT_DOUBLE_EQ(p.initial_investment, 50 + 900 + 10 + 20 - 600);
    // Year 1: interest 5 on the reserve of 50; cash 90 - 150 + 5 = -55, of
    // which the whole reserve (50) is drawn. Taxable 90 - 20 - 30 - 40 - 2 + 5
    // = 3, taxed 0.9. A sale: cost 50, basis 50 + 920 - 40 = 930, gain 70, in
    // the first year at the income rate (21); unamortised cost 10 - 2 = 8
    // saves 2.4; proceeds 1000 - 50 - 580 + 0 = 370, after tax 351.4.
#define PROPSIM_EXPECTED_MEMBER_(name, meaning) double name;
    const struct {  // one member per series of the projection, in its order
        PROPSIM_PROJECTION_SERIES(PROPSIM_EXPECTED_MEMBER_)
#undef PROPSIM_EXPECTED_MEMBER_
    } years[] = {
        {90, 0, 5, -50, -55, -5, 3, 0, 0.9, -5.9, 930, 70, 2.4, 21, 370, 351.4, 50},
        // Year 2: the reserve is empty, so the shortfall of 60 is the
        // investor's. Taxable -2: taxed at the floor 0, 2 carried. Gain 110
        // above the recapture base 80: 80 x 0.25 + 30 x 0.2 = 26 (below
        // 110 x 0.3); saving (6 + 2) x 0.3.
        {90, 0, 0, 0, -60, -60, 0, -2, 0, -60, 890, 110, 2.4, 26, 370, 346.4, 50},
        // Year 3: 4 carried; gain 150 over a base of 120: 30 + 6.
        {90, 0, 0, 0, -60, -60, 0, -4, 0, -60, 850, 150, 2.4, 36, 370, 336.4, 50},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("year " + std::to_string(i + 1));
        const auto& y = years[i];
#define PROPSIM_EXPECT_SERIES_(name, meaning) EXPECT_DOUBLE_EQ(p.name[i], y.name) << #name;
        PROPSIM_PROJECTION_SERIES(PROPSIM_EXPECT_SERIES_)
#undef PROPSIM_EXPECT_SERIES_
    }
    // The carried loss grows by 2 a year, and the last year is filled too.
    EXPECT_DOUBLE_EQ(p.suspended_loss[29], -2.0 * 29);
    EXPECT_DOUBLE_EQ(p.adjusted_basis[29], 50 + 920 - 40.0 * 30);
}

// Every trial of a simulation without shocks values this projection: the
// same bits for every holding period and both pairs of series.
TEST(BaseCase, IsWhatTheTrialsValueWithoutShocks)
{
    const project_fn project = library_project();
    ASSERT_NE(project, nullptr);
    example_scenario e;
    e.price_volatility = e.value_volatility = e.income_volatility = e.loss_volatility = 0.0;
    propsim_projection p{};
    const propsim_scenario base = e.inputs();
    ASSERT_EQ(project(&base, &p), PROPSIM_OK);
    for (const int years : {1, 7, 30}) {
        for (const int measure : {PROPSIM_NPV_AFTER_TAX, PROPSIM_NPV_BEFORE_TAX}) {
            e.holding_years = years;
            e.measure = measure;
            outputs o;
            propsim::generator_state g;
            propsim::run_simulation(e.inputs(), o.buffers(), 1, g, propsim::trace_sink{});
            const bool after = measure == PROPSIM_NPV_AFTER_TAX;
            const double expected = propsim::reference::net_present_value(
                p.initial_investment, after ? p.after_tax_proceeds : p.before_tax_proceeds,
                after ? p.after_tax_cash_flow : p.before_tax_cash_flow, e.discount_rate, years);
            EXPECT_EQ(bits_of(o.trial_results[0]), bits_of(expected)) << years << " " << measure;
            EXPECT_EQ(bits_of(o.trial_results[9999]), bits_of(expected));
        }
    }
}

TEST(BaseCase, NullPointersWriteNothing)
{
    const project_fn project = library_project();
    ASSERT_NE(project, nullptr);
    example_scenario e;
    propsim_scenario s = e.inputs();
    propsim_projection p{};
    p.initial_investment = 7.0;
    EXPECT_EQ(project(nullptr, &p), PROPSIM_ERROR_NULL_POINTER);
    EXPECT_EQ(project(&s, nullptr), PROPSIM_ERROR_NULL_POINTER);
    s.debt_balance = nullptr;
    EXPECT_EQ(project(&s, &p), PROPSIM_ERROR_NULL_POINTER);
    EXPECT_EQ(p.initial_investment, 7.0);
}

}  // namespace
