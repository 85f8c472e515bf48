// Sensitivity: every input moved alone, all runs with one seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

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

nlohmann::json example_document(const char* name)
{
    auto text = read_text_file(std::string(PROPSIM_EXAMPLES_DIR "/") + name + ".json");
    return nlohmann::json::parse(std::get<std::string>(text), nullptr, true, true);
}

scenario_input read(const nlohmann::json& document)
{
    return std::get<scenario_input>(parse_scenario(document.dump()));
}

// A library-level file, and a property description.
scenario_input office() { return read(example_document("office-loan-reserve")); }

const measure_info& irr() { return *find_measure(PROPSIM_IRR_AFTER_TAX); }

double mean_of(const scenario_input& s, std::uint32_t seed)
{
    return run_simulation({&s, PROPSIM_IRR_AFTER_TAX, s.holding_years, seed, false})
        .outputs.mean_result;
}

template <class Inputs>
auto find_input(const Inputs& inputs, std::string_view field)
{
    return std::find_if(inputs.begin(), inputs.end(),
                        [&](const moved_input& i) { return i.field == field; });
}

bool contains(const std::vector<std::string>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(Sensitivity, LibraryLevelRunsAreTheScenarioWithThatInputScaled)
{
    const scenario_input s = office();
    const sensitivity_result r = run_sensitivity(s, nullptr, irr(), {77, 0.1, 0.01, 4});
    EXPECT_EQ(*r.base.mean, mean_of(s, 77));  // what `propsim run --seed 77` gives
    EXPECT_FALSE(r.points.has_value());

    const auto price = find_input(r.inputs, "purchase_price");
    ASSERT_NE(price, r.inputs.end());
    scenario_input low = s;
    low.purchase_price = s.purchase_price * 0.9;
    EXPECT_EQ(price->low_value, std::vector<double>{low.purchase_price});
    EXPECT_EQ(*price->low.mean, mean_of(low, 77));

    const auto income = find_input(r.inputs, "gross_income");
    ASSERT_NE(income, r.inputs.end());
    scenario_input high = s;
    for (double& v : high.gross_income) v = v * 1.1;
    EXPECT_TRUE(income->is_series);
    EXPECT_EQ(income->high_value.size(), 30u);
    EXPECT_EQ(income->high_value[29], high.gross_income[29]);
    EXPECT_EQ(*income->high.mean, mean_of(high, 77));

    // Numbers and series are moved, whole numbers are not; a field that is
    // zero moves to zero, which the library cannot tell from the base.
    std::set<std::string> moved;
    for (const moved_input& i : r.inputs) moved.insert(i.field);
    for (const char* field : {"loan_amount", "value_volatility", "debt_balance", "discount_rate"})
        EXPECT_EQ(moved.count(field), 1u) << field;
    for (const char* field : {"holding_years", "draw_for_shortfall", "draw_for_capital", "measure"})
        EXPECT_EQ(moved.count(field), 0u) << field;
    EXPECT_EQ(s.basis_reduction_b, year_series{});
    EXPECT_TRUE(contains(r.no_effect, "basis_reduction_b"));
    for (const std::string& field : r.no_effect) EXPECT_EQ(moved.count(field), 0u) << field;

    // The largest swing of the mean first.
    for (std::size_t k = 1; k < r.inputs.size(); ++k)
        EXPECT_GE(*r.inputs[k - 1].swing(), *r.inputs[k].swing()) << r.inputs[k].field;
    EXPECT_GT(*r.inputs.front().swing(), 0.0);
}

TEST(Sensitivity, NoChangeRunsNothingButTheBase)
{
    const sensitivity_result r = run_sensitivity(office(), nullptr, irr(), {5, 0.0, 0.01, 3});
    EXPECT_TRUE(r.inputs.empty());
    EXPECT_TRUE(contains(r.no_effect, "purchase_price"));
    EXPECT_TRUE(contains(r.no_effect, "gross_income"));
    EXPECT_TRUE(r.base.mean.has_value());
}

TEST(Sensitivity, PropertyInputsMoveInTheFileAndAreReadAgain)
{
    const nlohmann::json doc = example_document("eight-units-loan");
    const scenario_input s = read(doc);
    const sensitivity_result r = run_sensitivity(s, &doc, irr(), {9, 0.1, 0.01, 4});
    EXPECT_EQ(r.points, 0.01);

    // A larger loan is the file with a larger ltv: its payments raise the
    // cash expense in every year of the loan, and its balance stays owed.
    const auto ltv = find_input(r.inputs, "loan.ltv");
    ASSERT_NE(ltv, r.inputs.end());
    EXPECT_EQ(ltv->low_value, std::vector<double>{0.75 - 0.01});
    EXPECT_EQ(ltv->high_value, std::vector<double>{0.75 + 0.01});
    nlohmann::json larger = doc;
    larger["loan"]["ltv"] = 0.75 + 0.01;
    const scenario_input more_debt = read(larger);
    EXPECT_GT(more_debt.loan_amount, s.loan_amount);
    for (int year = 0; year < s.holding_years; ++year) {
        EXPECT_GT(more_debt.cash_expense[year], s.cash_expense[year]) << year;
        EXPECT_GT(more_debt.debt_balance[year], s.debt_balance[year]) << year;
    }
    EXPECT_EQ(*ltv->high.mean, mean_of(more_debt, 9));
    // The loan costs 6.75% a year before tax, about 4.4% after it, less than
    // the equity earns: borrowing more lifts the IRR, but by far less than
    // the same loan without its payments, interest and balance would.
    EXPECT_GT(*ltv->high.mean, *r.base.mean);
    EXPECT_LT(*ltv->low.mean, *r.base.mean);
    scenario_input amount_alone = s;
    amount_alone.loan_amount = more_debt.loan_amount;
    EXPECT_LT(*ltv->high.mean - *r.base.mean, (mean_of(amount_alone, 9) - *r.base.mean) / 4);

    // Amounts relative, rates by points, the holding years by one.
    const auto rent = find_input(r.inputs, "property.rent.start");
    ASSERT_NE(rent, r.inputs.end());
    EXPECT_EQ(rent->high_value, std::vector<double>{129600 * 1.1});
    EXPECT_GT(*rent->high.mean, *r.base.mean);
    const auto growth = find_input(r.inputs, "property.rent.growth");
    ASSERT_NE(growth, r.inputs.end());
    EXPECT_EQ(growth->low_value, std::vector<double>{0.03 - 0.01});
    const auto years = find_input(r.inputs, "holding_years");
    ASSERT_NE(years, r.inputs.end());
    EXPECT_EQ(years->low_value, std::vector<double>{9});
    nlohmann::json sooner = doc;
    sooner["holding_years"] = 9;
    EXPECT_EQ(*years->low.mean, mean_of(read(sooner), 9));

    // An IRR does not depend on the discount rate: it is not moved at all.
    EXPECT_EQ(find_input(r.inputs, "discount_rate"), r.inputs.end());
    EXPECT_FALSE(contains(r.no_effect, "discount_rate"));
    EXPECT_EQ(find_input(r.inputs, "gross_income"), r.inputs.end());
}

TEST(Sensitivity, PropertyMovesThatChangeNoLibraryInputAreListedNotRun)
{
    nlohmann::json doc = example_document("eight-units-loan");
    // Other income of nothing stays nothing at any growth; sold after thirty
    // years, one more is out of reach.
    doc["property"]["other_income"] = {{"start", 0}, {"growth", 0.02}};
    doc["holding_years"] = 30;
    const scenario_input s = read(doc);
    const sensitivity_result r =
        run_sensitivity(s, &doc, *find_measure(PROPSIM_NPV_AFTER_TAX), {4, 0.1, 0.02, 3});
    const std::vector<std::string> none{"property.other_income.start",
                                        "property.other_income.growth"};
    EXPECT_EQ(r.no_effect, none);
    for (const std::string& path : none) EXPECT_EQ(find_input(r.inputs, path), r.inputs.end());
    EXPECT_NE(find_input(r.inputs, "discount_rate"), r.inputs.end());

    const auto years = find_input(r.inputs, "holding_years");
    ASSERT_NE(years, r.inputs.end());
    EXPECT_EQ(years->high_value, std::vector<double>{30});
    EXPECT_EQ(years->high.mean, r.base.mean);  // the base's figures, not a run
    EXPECT_NE(years->low.mean, r.base.mean);

    const nlohmann::ordered_json written = sensitivity_document(r);
    EXPECT_EQ(written["no_effect"], nlohmann::ordered_json(none));
    EXPECT_EQ(written["points"], 0.02);
    const std::string text = sensitivity_text(r, s);
    EXPECT_NE(text.find("rates and shares by 2 percentage points"), std::string::npos) << text;
    EXPECT_NE(text.find("no effect (not run): property.other_income.start "
                        "property.other_income.growth\n"),
              std::string::npos);
    const std::string svg = tornado_svg(r, s);
    EXPECT_EQ(svg.find(">property.other_income.start<"), std::string::npos);
    EXPECT_NE(svg.find(">holding_years<"), std::string::npos);
}

TEST(Sensitivity, MovedFileTheReaderRefusesNamesTheInput)
{
    const nlohmann::json doc = example_document("eight-units-loan");
    // Ten points off an exit cap rate of 6.15% stop at 0, which values nothing.
    try {
        (void)run_sensitivity(read(doc), &doc, irr(), {1, 0.1, 0.1, 1});
        FAIL() << "no refusal";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("property.exit_cap_rate moved to 0: the file is "
                                              "refused: property.exit_cap_rate: ",
                                              0),
                  0u)
            << e.what();
    }
}

TEST(Sensitivity, DocumentInTheOrderGiven)
{
    const sensitivity_result r = run_sensitivity(office(), nullptr, irr(), {5, 0.2, 0.01, 2});
    const nlohmann::ordered_json doc = sensitivity_document(r);
    std::vector<std::string> keys;
    for (const auto& [key, ignored] : doc.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"base", "change", "inputs", "no_effect", "measure",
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

    const std::string svg = tornado_svg(r, office());
    EXPECT_NE(svg.find("<title>" + r.inputs[0].field + " up: mean "), std::string::npos);
    EXPECT_NE(svg.find("input +20.0%"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace propsim_tools
