// The shipped trial loop, in each vector width the processor has, against the
// plain reference: every output bit and every trace byte, over seeds, every
// measure (and two outside the range), holding periods inside and outside
// the range, and inputs that reach the corners of the arithmetic.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base_case.h"
#include "propsim_fields.h"
#include "reference/projection.h"
#include "reference/simulation.h"
#include "simulation.h"
#include "test_support.h"
#include "trial_loop.h"
#include "valuation.h"

// The trial loop in eight lanes is instantiated here as well, for the
// baseline instruction set (see eight_lanes_in_the_baseline).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using namespace propsim;
using namespace propsim_test;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Every amount of the scenario multiplied by `factor`; rates and factors kept.
void scale_amounts(example_scenario& e, double factor)
{
    for (series* s : {&e.gross_income, &e.income_loss, &e.market_value, &e.deductible_expense,
                      &e.cash_expense, &e.capital_addition, &e.interest_deduction,
                      &e.depreciation_deduction, &e.amortization_deduction, &e.debt_balance,
                      &e.basis_reduction_a, &e.basis_reduction_b, &e.sale_tax_adjustment})
        for (double& v : *s) v = v * factor;
    for (double* v : {&e.purchase_price, &e.initial_reserve, &e.taxable_floor, &e.acquisition_cost,
                      &e.financing_cost, &e.loan_amount})
        *v = *v * factor;
}

void set_volatilities(example_scenario& e, double v)
{
    e.price_volatility = e.value_volatility = e.income_volatility = e.loss_volatility = v;
}

struct input_case {
    const char* name;
    std::vector<std::uint32_t> seeds;
    std::function<void(example_scenario&)> tweak;
};

const input_case input_cases[] = {
    {"example", {1, 0xFFFFFFFFu}, [](example_scenario&) {}},
    {"zero_volatilities", {2}, [](example_scenario& e) { set_volatilities(e, 0.0); }},
    {"huge_volatilities",
     {3},
     [](example_scenario& e) {
         set_volatilities(e, 1e150);
         e.value_volatility = 40.0;
     }},
    {"nan_entries",
     {4},
     [](example_scenario& e) {
         e.gross_income[5] = nan;
         e.market_value[28] = nan;
         e.loss_volatility = nan;
     }},
    {"infinite_entries",
     {5},
     [](example_scenario& e) {
         e.cash_expense[1] = inf;
         e.debt_balance[8] = -inf;
         e.financing_cost = inf;
     }},
    {"negative_flows",
     {6},
     [](example_scenario& e) {
         for (double& v : e.gross_income) v = -v;
         e.taxable_floor = -4000.0;
         e.draw_for_shortfall = 3;
     }},
    {"amounts_times_1e-9", {7}, [](example_scenario& e) { scale_amounts(e, 1e-9); }},
    {"amounts_times_1e12", {8}, [](example_scenario& e) { scale_amounts(e, 1e12); }},
    // The loan exceeds the price: the value is positive at every rate.
    {"irr_without_sign_change", {9}, [](example_scenario& e) { e.loan_amount = 3000000.0; }},
};

void PrintTo(const input_case& c, std::ostream* out) { *out << c.name; }

constexpr int HOLDING_PERIODS[] = {1, 2, 7, 10, 29, 30, 0, 31};

// Caller entries for the measures that store nothing: ordinary values, both
// zeros, NaN and NO_SOLUTION.
void fill_caller_entries(outputs& o)
{
    for (int c = 0; c < TRIAL_COUNT; ++c)
        o.trial_results[c] = c % 7 == 0   ? NO_SOLUTION
                             : c % 7 == 1 ? -0.0
                             : c % 7 == 2 ? nan
                                          : c * 0.5;
}

// Where two runs' outputs first differ, or "" when every bit is the same.
std::string first_difference(const outputs& a, const outputs& b)
{
    std::ostringstream where;
    const auto compare = [&](const char* name, const auto& x, const auto& y) {
        for (std::size_t i = 0; i < x.size() && where.tellp() == 0; ++i)
            if (bits_of(x[i]) != bits_of(y[i]))
                where << name << "[" << i << "]: " << x[i] << " against " << y[i];
    };
    compare("trial_results", a.trial_results, b.trial_results);
    compare("bin_centres", a.bin_centres, b.bin_centres);
    compare("bin_shares", a.bin_shares, b.bin_shares);
    compare("percentiles", a.percentiles, b.percentiles);
    if (where.tellp() == 0 && a.failure_flag != b.failure_flag) where << "failure_flag";
    if (where.tellp() == 0 && bits_of(a.mean_result) != bits_of(b.mean_result))
        where << "mean_result: " << a.mean_result << " against " << b.mean_result;
    return where.str();
}

struct traced_run {
    outputs out;
    captured_trace trace;
};

// The trial loop of eight lanes compiled for the baseline instruction set,
// as every machine runs it: the eight-lane logic (blocks, the searches' turns,
// the masks' folding) is the AVX-512 loop's, only the instructions differ.
void run_eight_lanes_in_the_baseline(const propsim_scenario& inputs, const outcome_buffers& out,
                                     std::uint32_t seed, const trace_sink& sink)
{
    scenario_record master;
    build_scenario(master, inputs);
    generator_state g;
    seed_generator(g, seed);
    const simulation_settings settings = settings_of(inputs);
    trial_trace lines(sink, master.purchase_price);
    const propsim_tables::measure_row* measure = propsim_tables::find_measure(settings.measure);
    ASSERT_NE(measure, nullptr);
    const trial_setup t{
        master, settings, measure, out.trial_results, g, lines.enabled() ? &lines : nullptr};
    run_projected_trials<eight_lanes>(t);
    lines.finish();
    summarise_results(out);
}

class Differential : public testing::TestWithParam<input_case> {};

TEST_P(Differential, EveryWidthGivesTheReferenceBitsAndTrace)
{
    const input_case& c = GetParam();
    std::vector<lane_width> widths;
    for (const lane_width& w : lane_widths)
        if (processor_runs(w.width)) widths.push_back(w);
    for (const std::uint32_t seed : c.seeds) {
        for (int measure = 0; measure <= 6; ++measure) {
            for (const int years : HOLDING_PERIODS) {
                SCOPED_TRACE(testing::Message()
                             << "seed " << seed << " measure " << measure << " years " << years);
                example_scenario e;
                e.measure = measure;
                e.holding_years = years;
                c.tweak(e);
                const propsim_scenario inputs = e.inputs();

                traced_run expected;
                fill_caller_entries(expected.out);
                reference::run_simulation(inputs, expected.out.buffers(), seed,
                                          expected.trace.sink());
                ASSERT_EQ(expected.trace.lines, 3 * TRIAL_COUNT);

                for (const lane_width& width : widths) {
                    SCOPED_TRACE(std::string(width.name));
                    traced_run shipped;
                    fill_caller_entries(shipped.out);
                    generator_state g;
                    run_simulation(inputs, shipped.out.buffers(), seed, g, shipped.trace.sink(),
                                   width.width);
                    ASSERT_EQ(first_difference(shipped.out, expected.out), "");
                    ASSERT_TRUE(shipped.trace.text == expected.trace.text);
                }
                if (measure >= 1 && measure <= 5 && years >= 1 && years <= YEAR_COUNT) {
                    SCOPED_TRACE("eight lanes in the baseline");
                    traced_run eight;
                    fill_caller_entries(eight.out);
                    run_eight_lanes_in_the_baseline(inputs, eight.out.buffers(), seed,
                                                    eight.trace.sink());
                    ASSERT_EQ(first_difference(eight.out, expected.out), "");
                    ASSERT_TRUE(eight.trace.text == expected.trace.text);
                }
            }
        }
    }
}

// The base case without shocks against the plain projection: every field.
TEST_P(Differential, BaseCaseGivesTheReferenceProjection)
{
    example_scenario e;
    GetParam().tweak(e);
    scenario_record master;
    build_scenario(master, e.inputs());
    propsim_projection shipped;
    project_base_case(master, shipped);
    reference::projection_record expected;
    expected.project_years(master);

    EXPECT_EQ(bits_of(shipped.initial_investment), bits_of(expected.initial_investment));
    const struct {
        const char* name;
        const double* shipped;
        const series& expected;
    } fields[] = {
#define PROPSIM_COMPARED_SERIES_(name, meaning) {#name, shipped.name, expected.name},
        PROPSIM_PROJECTION_SERIES(PROPSIM_COMPARED_SERIES_)
#undef PROPSIM_COMPARED_SERIES_
    };
    for (const auto& f : fields)
        for (int i = 0; i < YEAR_COUNT; ++i)
            ASSERT_EQ(bits_of(f.shipped[i]), bits_of(f.expected[i])) << f.name << "[" << i << "]";
}

INSTANTIATE_TEST_SUITE_P(Inputs, Differential, testing::ValuesIn(input_cases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
