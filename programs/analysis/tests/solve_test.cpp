// The search for the value of an input at which a statistic reaches a target.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run_summary.h"
#include "scenario_file.h"
#include "scenario_loading.h"
#include "simulation_run.h"
#include "solve.h"
#include "solve_document.h"

namespace propsim_tools {
namespace {

using nlohmann::json;

// The eight-unit building written at library level (its series and a loan
// block), so that the paths below name the library's own inputs.
json eight_units()
{
    json document;
    EXPECT_TRUE(std::holds_alternative<checked_scenario>(load_scenario_file(
        PROPSIM_ANALYSIS_FIXTURES_DIR "/eight-units-library-level.json", &document)));
    return document;
}

const measure_info& measure(int number) { return *find_measure(number); }

// The statistic for the file with the number at `pointer` set to `value`,
// found without the search: the document changed, read and run directly.
double statistic_at(json document, const std::string& pointer, double value,
                    const solve_target& target, int measure_number, std::uint32_t seed)
{
    document[json::json_pointer(pointer)] = value;
    const auto s = std::get<scenario_input>(parse_scenario(document.dump()));
    const simulation_outputs out =
        run_simulation({&s, measure_number, s.holding_years, seed, false}).outputs;
    return target.percentile == 0 ? out.mean_result : out.percentile(target.percentile);
}

struct scan_case {
    const char* path;
    const char* pointer;
    int percentile;
    int measure;
    double low, high;  // the range scanned
};

// A scan of the range in even steps, the target set between two of them:
// the search must land in that step, at a value that reaches the target
// where the other end of its bracket does not.
TEST(Solve, AgreesWithABruteForceScan)
{
    const json document = eight_units();
    const std::uint32_t seed = 11;
    const std::vector<scan_case> cases{
        {"purchase_price", "/purchase_price", 20, PROPSIM_IRR_AFTER_TAX, 1.0e6, 1.4e6},
        {"gross_income.start", "/gross_income/start", 0, PROPSIM_NPV_AFTER_TAX, 1.1e5, 1.5e5},
        {"loan.rate", "/loan/rate", 50, PROPSIM_NPV_AFTER_TAX, 0.04, 0.09},
    };
    for (const scan_case& c : cases) {
        SCOPED_TRACE(c.path);
        constexpr int steps = 16;
        std::vector<double> values, stats;
        for (int i = 0; i <= steps; ++i) {
            values.push_back(c.low + (c.high - c.low) * i / steps);
            stats.push_back(statistic_at(document, c.pointer, values.back(), {c.percentile, 0.0},
                                         c.measure, seed));
        }
        const int cell = 11;  // the target lies between values[cell] and values[cell + 1]
        const solve_target target{c.percentile, (stats[cell] + stats[cell + 1]) / 2};
        const solve_result r =
            solve_input({&document, c.path, target, &measure(c.measure), seed, 3});

        EXPECT_GE(r.value, values[cell]);
        EXPECT_LE(r.value, values[cell + 1]);
        EXPECT_LE(r.bracket[1] - r.bracket[0], r.tolerance.step);
        EXPECT_TRUE(r.value == r.bracket[0] || r.value == r.bracket[1]);
        const double other = r.value == r.bracket[0] ? r.bracket[1] : r.bracket[0];
        EXPECT_EQ(r.achieved, statistic_at(document, c.pointer, r.value, target, c.measure, seed));
        EXPECT_GE(r.achieved, target.value);
        EXPECT_LT(statistic_at(document, c.pointer, other, target, c.measure, seed), target.value);
        EXPECT_EQ(r.seed, seed);
        EXPECT_GT(r.runs, 10);
    }
}

TEST(Solve, TheHighestPriceAtWhichEnoughTrialsReachTheRate)
{
    const json document = eight_units();
    const solve_target target{20, 0.05};
    const solve_result r =
        solve_input({&document, "purchase_price", target, &measure(PROPSIM_IRR_AFTER_TAX), 5, 2});
    // The IRR falls as the price rises: the value is the bracket's low end.
    EXPECT_EQ(r.value, r.bracket[0]);
    EXPECT_FALSE(r.tolerance.is_rate);
    EXPECT_EQ(r.tolerance.step, 1.0);
}

// The reader takes only whole years: every candidate is one, and the
// bracket ends at two neighbours.
TEST(Solve, AWholeNumberStaysWhole)
{
    const json document = eight_units();
    const solve_target target{0, 0.0};
    const solve_result r =
        solve_input({&document, "holding_years", target, &measure(PROPSIM_NPV_AFTER_TAX), 1, 2});
    EXPECT_EQ(r.bracket[1] - r.bracket[0], 1.0);
    EXPECT_EQ(r.bracket[0], std::round(r.bracket[0]));
    EXPECT_EQ(r.achieved,
              statistic_at(document, "/holding_years", r.value, target, PROPSIM_NPV_AFTER_TAX, 1));
    const double other = r.value == r.bracket[0] ? r.bracket[1] : r.bracket[0];
    EXPECT_LT(statistic_at(document, "/holding_years", other, target, PROPSIM_NPV_AFTER_TAX, 1),
              0.0);
}

TEST(Solve, AnyNumberOfThreadsGivesTheSerialResult)
{
    const json document = eight_units();
    const solve_target target{0, 50000.0};
    const auto solved = [&](unsigned threads) {
        return solve_document(solve_input({&document, "gross_income.start", target,
                                           &measure(PROPSIM_NPV_AFTER_TAX), 9, threads}));
    };
    const auto serial = solved(1);
    EXPECT_EQ(solved(8), serial);
    EXPECT_EQ(serial["input"], "gross_income.start");
    EXPECT_EQ(serial["statistic"], "mean");
    EXPECT_EQ(serial["measure"], "npv_after_tax");
}

TEST(Solve, RefusesWhatCannotBeSolved)
{
    const json document = eight_units();
    const struct {
        const char* path;
        solve_target target;
        int measure;
        const char* message;
    } cases[] = {
        {"purchase_pric",
         {0, 0.0},
         PROPSIM_NPV_AFTER_TAX,
         "'purchase_pric': the file has no 'purchase_pric'; did you mean 'purchase_price'?"},
        {"loan",
         {0, 0.0},
         PROPSIM_NPV_AFTER_TAX,
         "'loan' is an object, not a number: name a number in it, such as loan.amount"},
        {"loan.rate.x",
         {0, 0.0},
         PROPSIM_NPV_AFTER_TAX,
         "'loan.rate' is the number 0.0675, which has no 'x'"},
        {"loan..rate", {0, 0.0}, PROPSIM_NPV_AFTER_TAX, "'loan..rate' is not a path"},
        {"name", {0, 0.0}, PROPSIM_NPV_AFTER_TAX, "'name' is a string"},
        // An IRR does not depend on the discount rate at all.
        {"discount_rate",
         {0, 0.5},
         PROPSIM_IRR_AFTER_TAX,
         "mean of irr_after_tax with discount_rate does not move: "},
        // No price makes a half of the trials earn 500% a year.
        {"purchase_price",
         {50, 5.0},
         PROPSIM_IRR_AFTER_TAX,
         "P50 of irr_after_tax with purchase_price stays below 5 from "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            solve_input({&document, c.path, c.target, &measure(c.measure), 1, 4});
            ADD_FAILURE() << "solved";
        } catch (const solve_refusal& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Solve, ReadsTargets)
{
    const auto target = [](std::string_view text) {
        return std::get<solve_target>(parse_solve_target(text));
    };
    EXPECT_EQ(target("mean=0").percentile, 0);
    EXPECT_EQ(target("P20=0.09").percentile, 20);
    EXPECT_EQ(target("P20=0.09").value, 0.09);
    EXPECT_EQ(target("P99=-1e3").value, -1000.0);
    EXPECT_EQ(statistic_name(target("P1=2")), "P1");
    for (const char* bad :
         {"mean", "P0=1", "P100=1", "P05=1", "p20=1", "median=1", "mean=x", "mean=", "=1", "P=1"})
        EXPECT_TRUE(std::holds_alternative<std::string>(parse_solve_target(bad))) << bad;
}

TEST(Solve, ToleranceFollowsTheFieldsUnitOrTheValuesSize)
{
    const json document = eight_units();
    const struct {
        const char* path;
        bool is_rate, is_whole;
    } cases[] = {{"purchase_price", false, false},
                 {"discount_rate", true, false},
                 {"value_volatility", true, false},
                 {"loan.rate", true, false},
                 {"loan.amount", false, false},
                 {"gross_income.start", false, false},
                 {"gross_income.growth", true, false},
                 {"holding_years", false, true},
                 // A series' amount of 0 is an amount still; a block's number
                 // below 1 in size is a rate.
                 {"basis_reduction_b.value", false, false},
                 {"loan.payments_per_year", false, false},
                 {"depreciation.years", false, false}};
    for (const auto& c : cases) {
        const solve_tolerance t = tolerance_of(document, c.path);
        EXPECT_EQ(t.is_rate, c.is_rate) << c.path;
        EXPECT_EQ(t.is_whole, c.is_whole) << c.path;
        EXPECT_EQ(t.step, c.is_rate ? 1e-6 : 1.0) << c.path;
    }
}

}  // namespace
}  // namespace propsim_tools
