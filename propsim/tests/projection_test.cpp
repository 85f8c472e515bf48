#include "reference/projection.h"

#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"

namespace {

using namespace propsim;
using reference::projection_record;
using namespace propsim_test;

// A scenario of zeros: each test sets only what its case needs.
scenario_record zero_scenario()
{
    scenario_record s;
    std::memset(&s, 0, sizeof s);
    return s;
}

projection_record project(const scenario_record& s)
{
    projection_record p;
    p.project_years(s);
    return p;
}

// The year's amount before the carried loss is gross income when everything
// else is zero.
TEST(TaxableIncome, LossIsCarriedUntilTheSumExceedsTheFloor)
{
    struct year_case {
        double amount, taxable, suspended;
    };
    struct floor_case {
        double floor;
        std::vector<year_case> years;
    };
    const floor_case cases[] = {
        {0.0, {{-100, 0, -100}, {30, 0, -70}, {200, 130, 0}}},
        {-25.0, {{-40, -25, -15}}},
        {0.0, {{-50, 0, -50}, {50, 0, 0}}},  // amount plus loss exactly at the floor
    };
    for (const auto& c : cases) {
        scenario_record s = zero_scenario();
        s.taxable_floor = c.floor;
        s.income_tax_rate = 0.4;
        for (std::size_t i = 0; i < c.years.size(); ++i) s.gross_income[i] = c.years[i].amount;
        const projection_record p = project(s);
        for (std::size_t i = 0; i < c.years.size(); ++i) {
            EXPECT_EQ(p.taxable_income[i], c.years[i].taxable)
                << "floor " << c.floor << " year " << i;
            EXPECT_EQ(p.suspended_loss[i], c.years[i].suspended)
                << "floor " << c.floor << " year " << i;
            EXPECT_EQ(p.income_tax[i], c.years[i].taxable * 0.4);
        }
    }
}

TEST(TaxableIncome, NanAmountTakesTheFloorAndCarriesNan)
{
    scenario_record s = zero_scenario();
    s.taxable_floor = 5.0;
    s.gross_income[0] = std::nan("");
    s.gross_income[1] = 1000.0;
    const projection_record p = project(s);
    EXPECT_EQ(p.taxable_income[0], 5.0);
    EXPECT_TRUE(std::isnan(p.suspended_loss[0]));
    EXPECT_EQ(p.taxable_income[1], 5.0);  // NaN carried: every later comparison fails
    EXPECT_TRUE(std::isnan(p.suspended_loss[29]));
}

TEST(Reserve, DrawsFollowTheFactors)
{
    struct year_case {
        double cash_before_reserve, change, end, before_tax_cash_flow;
    };
    struct reserve_case {
        const char* name;
        int draw_for_shortfall, draw_for_capital;
        double balance, capital;
        std::vector<year_case> years;
    };
    const reserve_case cases[] = {
        {"shortfall drawn, then the balance runs out",
         1,
         0,
         10,
         0,
         {{-4, -4, 6, 0}, {-9, -6, 0, -3}}},
        {"surplus leaves the balance", 1, 0, 10, 0, {{7, 0, 10, 7}}},
        {"capital drawn up to the balance", 0, 1, 3, 5, {{-1, -3, 0, 2}}},
        {"both: the larger draw", 1, 1, 10, 5, {{-2, -5, 5, 3}}},
        {"both: the shortfall is larger", 1, 1, 10, 5, {{-6, -6, 4, 0}}},
    };
    for (const auto& c : cases) {
        scenario_record s = zero_scenario();
        s.draw_for_shortfall = c.draw_for_shortfall;
        s.draw_for_capital = c.draw_for_capital;
        s.initial_reserve = c.balance;
        for (std::size_t i = 0; i < c.years.size(); ++i) {
            s.capital_addition[i] = c.capital;
            // cash before reserve = gross income - capital addition
            s.gross_income[i] = c.years[i].cash_before_reserve + c.capital;
        }
        const projection_record p = project(s);
        for (std::size_t i = 0; i < c.years.size(); ++i) {
            SCOPED_TRACE(testing::Message() << c.name << ", year " << i);
            EXPECT_EQ(p.cash_before_reserve[i], c.years[i].cash_before_reserve);
            EXPECT_EQ(p.reserve_change[i], c.years[i].change);
            EXPECT_EQ(p.reserve_end[i], c.years[i].end);
            EXPECT_EQ(p.before_tax_cash_flow[i], c.years[i].before_tax_cash_flow);
        }
    }
}

TEST(Reserve, WithoutDrawsTheBalanceStaysAndEarnsInterestEveryYear)
{
    scenario_record s = zero_scenario();
    s.initial_reserve = 1000.0;
    s.reserve_rate = 0.05;
    s.gross_income = filled(-500.0);
    s.capital_addition = filled(100.0);
    const projection_record p = project(s);
    for (int i = 0; i < YEAR_COUNT; ++i) {
        EXPECT_EQ(p.reserve_end[i], 1000.0);
        EXPECT_EQ(p.reserve_interest[i], 50.0);
        EXPECT_EQ(p.cash_before_reserve[i], -500.0 - 100.0 + 50.0);
        EXPECT_EQ(p.suspended_loss[i], -450.0 * (i + 1));
    }
}

TEST(Reserve, NanCashDropsOutOfTheSmallerOf)
{
    scenario_record s = zero_scenario();
    s.draw_for_shortfall = 1;
    s.draw_for_capital = 1;
    s.initial_reserve = 10.0;
    s.gross_income[0] = std::nan("");
    s.capital_addition[0] = 4.0;
    const projection_record p = project(s);
    EXPECT_EQ(p.reserve_change[0], -4.0);  // the capital term
}

TEST(SaleTax, FollowsTheGainAgainstTheRecaptureBase)
{
    struct sale_case {
        int year;
        double gain, income_tax_rate, expected;
    };
    // Basis reductions add to 100; capital gains 0.15, recapture 0.25.
    const sale_case cases[] = {
        {0, 300, 0.35, 105}, {5, 300, 0.35, 55}, {5, 80, 0.35, 20},  {5, -50, 0.35, -17.5},
        {5, 100, 0.35, 25},  {5, 0, 0.35, 0},    {5, 300, 0.15, 45}, {5, 80, 0.15, 12},
    };
    for (const auto& c : cases) {
        scenario_record s = zero_scenario();
        s.income_tax_rate = c.income_tax_rate;
        s.capital_gains_rate = 0.15;
        s.recapture_rate = 0.25;
        s.basis_reduction_a[c.year] = 60.0;
        s.basis_reduction_b[c.year] = 40.0;
        // gain = market value - (selling cost + price - reductions)
        s.market_value[c.year] = c.gain - 100.0;
        const projection_record p = project(s);
        EXPECT_EQ(p.sale_gain[c.year], c.gain);
        EXPECT_DOUBLE_EQ(p.sale_tax[c.year], c.expected)
            << "year " << c.year << " gain " << c.gain << " rate " << c.income_tax_rate;
    }
}

TEST(SaleTax, AdjustmentIsAddedInEveryBranch)
{
    for (const double gain : {-50.0, 80.0, 300.0}) {
        for (const int year : {0, 7}) {
            scenario_record s = zero_scenario();
            s.income_tax_rate = 0.35;
            s.capital_gains_rate = 0.15;
            s.recapture_rate = 0.25;
            s.basis_reduction_a[year] = 100.0;
            s.market_value[year] = gain - 100.0;
            const double without = project(s).sale_tax[year];
            s.sale_tax_adjustment[year] = 7.0;
            EXPECT_EQ(project(s).sale_tax[year], without + 7.0) << gain << " " << year;
        }
    }
}

TEST(SaleProceeds, IncludeTheReserveAndReleaseThisYearsLoss)
{
    scenario_record s = zero_scenario();
    s.initial_reserve = 200.0;
    s.income_tax_rate = 0.3;
    s.financing_cost = 50.0;
    s.unamortized_cost = filled(50.0);
    s.market_value = filled(1000.0);
    s.selling_cost_rate = 0.05;
    s.debt_balance = filled(600.0);
    s.gross_income[0] = -100.0;  // a loss year: 100 carried out of year 0
    const projection_record p = project(s);
    EXPECT_EQ(p.suspended_loss[0], -100.0);
    EXPECT_EQ(p.sale_tax_saving[0], (50.0 - -100.0) * 0.3);
    EXPECT_EQ(p.before_tax_proceeds[0], 1000.0 - 50.0 - 600.0 + 200.0);
    EXPECT_EQ(p.after_tax_proceeds[0],
              p.before_tax_proceeds[0] - p.sale_tax[0] + p.sale_tax_saving[0]);
}

TEST(InitialInvestment, IsEquityPaidIn)
{
    scenario_record s = zero_scenario();
    s.initial_reserve = 10.0;
    s.purchase_price = 1000.0;
    s.financing_cost = 20.0;
    s.acquisition_cost = 30.0;
    s.loan_amount = 700.0;
    EXPECT_EQ(project(s).initial_investment, 360.0);
}

TEST(ProjectYears, FieldsThatFeedNothingChangeNothing)
{
    example_scenario e;
    scenario_record a;
    build_scenario(a, e.inputs());
    scenario_record b = a;
    b.reserved_a = std::nan("");
    b.reserved_b = INFINITY;
    b.discount_rate = -7.0;
    b.cumulative_amortization = filled(1e300);
    const projection_record pa = project(a);
    const projection_record pb = project(b);
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit on purpose
    EXPECT_EQ(std::memcmp(&pa.effective_income, &pb.effective_income,
                          sizeof pa - offsetof(projection_record, effective_income)),
              0);
}

TEST(ProjectYears, ReprojectingGivesTheSameRecord)
{
    example_scenario e;
    scenario_record first;
    build_scenario(first, e.inputs());
    scenario_record other = first;
    other.gross_income = filled(-1e6);
    other.initial_reserve = 5.0;

    projection_record p;
    p.project_years(first);
    const projection_record before = p;
    p.project_years(other);
    p.project_years(first);
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit on purpose
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

}  // namespace
