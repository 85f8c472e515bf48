// Plausibility warnings: one case per kind of mistake, each naming the field
// and the likely fix; the examples raise none.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "file_io.h"
#include "plausibility.h"
#include "scenario_file.h"

namespace propsim_tools {
namespace {

using nlohmann::json;

// The eight-unit example at library level: each series of its own, the loan
// and depreciation referred to.
json eight_units()
{
    return json::parse(R"({
      "measure": "irr_after_tax",
      "holding_years": 10,
      "purchase_price": 1200000,
      "acquisition_cost": 24000,
      "loan": {"amount": 900000, "rate": 0.0675, "years": 30, "payments_per_year": 12},
      "financing_cost": 13500,
      "initial_reserve": 25000,
      "reserve_rate": 0.03,
      "draw_for_shortfall": 1,
      "draw_for_capital": 1,
      "discount_rate": 0.08,
      "taxable_floor": 0,
      "income_tax_rate": 0.35,
      "capital_gains_rate": 0.15,
      "recapture_rate": 0.25,
      "selling_cost_rate": 0.06,
      "price_volatility": 0.02,
      "value_volatility": 0.12,
      "income_volatility": 0.06,
      "loss_volatility": 0.25,
      "gross_income": {"start": 129600, "growth": 0.03},
      "income_loss": {"start": 7776, "growth": 0.03},
      "market_value": {"start": 1236000, "growth": 0.03},
      "deductible_expense": {"start": 48000, "growth": 0.03},
      "cash_expense": {"sum": [{"start": 48000, "growth": 0.03}, {"loan": "payment"}]},
      "capital_addition": {"value": 8000},
      "interest_deduction": {"loan": "interest"},
      "depreciation": {"basis": 979200, "years": 27.5},
      "depreciation_deduction": {"depreciation": "amount"},
      "amortization_deduction": {"value": 450},
      "debt_balance": {"loan": "balance"},
      "basis_reduction_a": {"depreciation": "total"},
      "basis_reduction_b": {"value": 0},
      "sale_tax_adjustment": {"value": 0}
    })");
}

std::vector<plausibility_warning> warnings_of_text(const std::string& text)
{
    const auto parsed = parse_scenario(text);
    if (const auto* e = std::get_if<scenario_error>(&parsed)) {
        ADD_FAILURE() << e->message;
        return {};
    }
    return plausibility_warnings(std::get<scenario_input>(parsed));
}

std::vector<plausibility_warning> warnings_of(const json& doc)
{
    return warnings_of_text(doc.dump());
}

TEST(Plausibility, TheExamplesRaiseNone)
{
    for (const char* name :
         {"eight-units-loan.json", "office-loan-reserve.json", "apartments-cash.json"}) {
        auto text = read_text_file(std::string(PROPSIM_EXAMPLES_DIR "/") + name);
        const auto w = warnings_of_text(std::get<std::string>(text));
        EXPECT_TRUE(w.empty()) << name << ": " << w.front().field << ": " << w.front().message;
    }
}

TEST(Plausibility, EachMistakeNamesItsFieldAndFix)
{
    const struct {
        const char* what;
        std::function<void(json&)> change;
        const char* field;
        const char* message;
    } cases[] = {
        {"a percentage as a rate", [](json& d) { d["discount_rate"] = 8; }, "discount_rate",
         "8 means 800%; did you mean 0.08?"},
        {"a tax rate as a percentage", [](json& d) { d["income_tax_rate"] = 35; },
         "income_tax_rate", "35 means 3500%; did you mean 0.35?"},
        {"the loan's rate", [](json& d) { d["loan"]["rate"] = 6.75; }, "loan.rate",
         "6.75 means 675%; did you mean 0.0675?"},
        {"a loan's rate far too high", [](json& d) { d["loan"]["rate"] = 0.99; }, "loan.rate",
         "99.0% a year is far above what a property loan costs"},
        {"a loan's rate of 100%", [](json& d) { d["loan"]["rate"] = 1; }, "loan.rate",
         "100.0% a year is far above"},
        {"a negative price", [](json& d) { d["purchase_price"] = -1200000; }, "purchase_price",
         "a price of -1,200,000; the price paid is above 0"},
        {"no price", [](json& d) { d["purchase_price"] = 0; }, "purchase_price", "a price of 0"},
        {"a negative cost", [](json& d) { d["acquisition_cost"] = -24000; }, "acquisition_cost",
         "-24,000 is negative"},
        {"a negative expense",
         [](json& d) {
             d["deductible_expense"] = {{"start", -48000}, {"growth", 0.03}};
         },
         "deductible_expense", "year 1 is -48,000"},
        {"a loan above the price", [](json& d) { d["loan"]["amount"] = 5000000; }, "loan_amount",
         "5,000,000 is more than the price and its costs (1,237,500)"},
        {"a volatility as a percentage", [](json& d) { d["value_volatility"] = 12; },
         "value_volatility", "12 means 1200%; did you mean 0.12?"},
        {"growth as a percentage",
         [](json& d) {
             d["market_value"] = {{"start", 1236000}, {"growth", 3}};
         },
         "market_value.growth", "3 means 300% a year; did you mean 0.03?"},
        {"growth inside a sum", [](json& d) { d["cash_expense"]["sum"][0]["growth"] = 0.6; },
         "cash_expense.sum[0].growth", "60% a year"},
        {"selling costs", [](json& d) { d["selling_cost_rate"] = 0.25; }, "selling_cost_rate",
         "25.0% of the sale price goes to selling costs"},
        {"a balance left past the term",
         [](json& d) {
             d["loan"]["years"] = 5;
             d["debt_balance"] = {{"value", 100}};
         },
         "debt_balance",
         "100 is still owed at the sale after year 10, past the loan's 5-year term"},
        {"a debt that rises",
         [](json& d) {
             d["debt_balance"] = {{"start", 850000}, {"step", 1000}};
         },
         "debt_balance", "rises to 851,000 in year 2 from 850,000 the year before"},
        {"a debt above the loan",
         [](json& d) {
             d["debt_balance"] = {{"value", 950000}};
         },
         "debt_balance", "rises to 950,000 in year 1 from 900,000 borrowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json doc = eight_units();
        c.change(doc);
        const auto w = warnings_of(doc);
        const auto found = std::find_if(w.begin(), w.end(), [&](const plausibility_warning& x) {
            return x.field == c.field && x.message.find(c.message) != std::string::npos;
        });
        EXPECT_NE(found, w.end()) << (w.empty() ? "no warning"
                                                : w.front().field + ": " + w.front().message);
    }
}

TEST(Plausibility, GrowthInThePropertyBlock)
{
    auto text = read_text_file(PROPSIM_EXAMPLES_DIR "/eight-units-loan.json");
    json doc = json::parse(std::get<std::string>(text));
    doc["property"]["operating_expenses"]["growth"] = 3;
    const auto w = warnings_of(doc);
    EXPECT_NE(std::find_if(w.begin(), w.end(),
                           [](const plausibility_warning& x) {
                               return x.field == "property.operating_expenses.growth" &&
                                      x.message.find("3 means 300% a year; did you mean 0.03?") !=
                                          std::string::npos;
                           }),
              w.end());
}

TEST(Plausibility, SignedAmountsAndLowRatesPass)
{
    json doc = eight_units();
    doc["taxable_floor"] = -25000;                 // a limited loss deducted each year
    doc["sale_tax_adjustment"] = {{"value", -5}};  // a credit at the sale
    doc["discount_rate"] = 1;                      // 100% is a fraction, however high
    doc["market_value"] = {{"start", 1236000}, {"growth", 0.5}};
    doc["selling_cost_rate"] = 0.2;
    doc["loan"]["rate"] = 0.25;
    EXPECT_TRUE(warnings_of(doc).empty());
}

}  // namespace
}  // namespace propsim_tools
