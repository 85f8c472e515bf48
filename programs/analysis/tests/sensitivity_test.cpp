// Sensitivity: every input moved alone, all runs with one seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "file_io.h"
#include "run_summary.h"
#include "scenario_fields.h"
#include "sensitivity.h"
#include "sensitivity_document.h"
#include "sensitivity_report.h"
#include "simulation_run.h"
#include "tornado_chart.h"

namespace propsim_tools {
namespace {

scenario_input eight_units()
{
    auto text = read_text_file(PROPSIM_EXAMPLES_DIR "/eight-units-loan.json");
    return std::get<scenario_input>(parse_scenario(std::get<std::string>(text)));
}

const measure_info& irr() { return *find_measure(PROPSIM_IRR_AFTER_TAX); }

double mean_of(const scenario_input& s, std::uint32_t seed)
{
    return run_simulation({&s, PROPSIM_IRR_AFTER_TAX, 10, seed, false}).outputs.mean_result;
}

TEST(Sensitivity, EachRunIsTheScenarioWithThatInputMovedAndTheSameSeed)
{
    const scenario_input s = eight_units();
    const sensitivity_result r = run_sensitivity(s, irr(), 77, 0.1, 4);
    EXPECT_EQ(*r.base.mean, mean_of(s, 77));  // what `propsim run --seed 77` gives

    const auto find = [&](std::string_view field) {
        return std::find_if(r.inputs.begin(), r.inputs.end(),
                            [&](const moved_input& i) { return i.field == field; });
    };
    const auto price = find("purchase_price");
    ASSERT_NE(price, r.inputs.end());
    scenario_input low = s;
    low.purchase_price = s.purchase_price * 0.9;
    EXPECT_EQ(price->low_value, std::vector<double>{low.purchase_price});
    EXPECT_EQ(*price->low.mean, mean_of(low, 77));

    const auto income = find("gross_income");
    ASSERT_NE(income, r.inputs.end());
    scenario_input high = s;
    for (double& v : high.gross_income) v = v * 1.1;
    EXPECT_TRUE(income->is_series);
    EXPECT_EQ(income->high_value.size(), 30u);
    EXPECT_EQ(income->high_value[29], high.gross_income[29]);
    EXPECT_EQ(*income->high.mean, mean_of(high, 77));

    // Every number and series, and no whole number.
    std::set<std::string> moved;
    for (const moved_input& i : r.inputs) moved.insert(i.field);
    for (const char* field : {"loan_amount", "value_volatility", "debt_balance", "discount_rate"})
        EXPECT_EQ(moved.count(field), 1u) << field;
    for (const char* field : {"holding_years", "draw_for_shortfall", "draw_for_capital", "measure"})
        EXPECT_EQ(moved.count(field), 0u) << field;

    // The largest swing of the mean first.
    for (std::size_t k = 1; k < r.inputs.size(); ++k)
        EXPECT_GE(*r.inputs[k - 1].swing(), *r.inputs[k].swing()) << r.inputs[k].field;
    EXPECT_GT(*r.inputs.front().swing(), 0.0);
}

TEST(Sensitivity, NoChangeGivesNoSwing)
{
    const sensitivity_result r = run_sensitivity(eight_units(), irr(), 5, 0.0, 3);
    for (const moved_input& i : r.inputs) {
        EXPECT_EQ(*i.swing(), 0.0) << i.field;
        EXPECT_EQ(i.low.p5, r.base.p5);
        EXPECT_EQ(i.high.p95, r.base.p95);
        EXPECT_EQ(i.high.share_below, r.base.share_below);
    }
}

TEST(Sensitivity, DocumentInTheOrderGiven)
{
    const sensitivity_result r = run_sensitivity(eight_units(), irr(), 5, 0.2, 2);
    const nlohmann::ordered_json doc = sensitivity_document(r);
    std::vector<std::string> keys;
    for (const auto& [key, ignored] : doc.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"base", "change", "inputs", "measure",
                                              "holding_years", "seed", "threshold"}));
    EXPECT_EQ(doc["change"], 0.2);
    EXPECT_EQ(doc["base"]["mean"], *r.base.mean);
    const auto& first = doc["inputs"][0];
    keys.clear();
    for (const auto& [key, ignored] : first.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"field", "low_value", "high_value", "low", "high"}));
    keys.clear();
    for (const auto& [key, ignored] : first["low"].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"mean", "P5", "P95", "share_below_threshold"}));
    EXPECT_EQ(first["field"], r.inputs[0].field);

    const std::string svg = tornado_svg(r, eight_units());
    EXPECT_NE(svg.find("<title>" + r.inputs[0].field + " up: mean "), std::string::npos);
    EXPECT_NE(svg.find("input +20.0%"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace propsim_tools
