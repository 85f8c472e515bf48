// Property descriptions: the library's inputs derived from the analyst's
// block, the derived inputs refused when given too, and the expanded file
// that runs to the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "financing.h"
#include "json_report.h"
#include "scenario_file.h"
#include "simulation_run.h"
#include "starter_scenario.h"

namespace propsim_tools {
namespace {

using nlohmann::json;

// A building as an analyst writes it, with every number the library needs
// besides.
json described()
{
    return json::parse(R"({
      "purchase_price": 2400000, "acquisition_cost": 48000, "holding_years": 7,
      "property": {
        "rent": {"start": 264000, "growth": 0.03},
        "other_income": {"start": 3600, "growth": 0.02},
        "vacancy": 0.05,
        "operating_expenses": {"start": 96000, "growth": 0.03},
        "capital_reserve": {"start": 6000, "growth": 0.03},
        "exit_cap_rate": 0.065,
        "land_share": 0.2
      },
      "loan": {"ltv": 0.75, "rate": 0.065, "years": 30, "points": 0.01},
      "depreciation": {"years": 27.5},
      "initial_reserve": 20000, "reserve_rate": 0.02, "draw_for_shortfall": 1,
      "draw_for_capital": 1, "taxable_floor": 0, "income_tax_rate": 0.35,
      "capital_gains_rate": 0.15, "recapture_rate": 0.25, "selling_cost_rate": 0.05,
      "discount_rate": 0.08, "price_volatility": 0.02, "value_volatility": 0.1,
      "income_volatility": 0.05, "loss_volatility": 0.2
    })");
}

std::variant<scenario_input, scenario_error> parsed(const json& doc)
{
    return parse_scenario(doc.dump());
}

scenario_error refusal(const json& doc)
{
    const auto result = parsed(doc);
    if (const auto* e = std::get_if<scenario_error>(&result)) return *e;
    ADD_FAILURE() << "accepted: " << doc.dump();
    return {};
}

// start, start x (1 + g), ... : year `year` (from 1) of a growth rule.
double grown(double start, double growth, int year)
{
    double v = start;
    for (int k = 1; k < year; ++k) v *= 1.0 + growth;
    return v;
}

TEST(Property, DerivesEveryLibraryInput)
{
    const scenario_input s = std::get<scenario_input>(parsed(described()));
    const loan_schedule loan = amortise({1800000, 0.065, 30, 12});
    const depreciation_schedule building = depreciate({(2400000.0 + 48000.0) * 0.8, 27.5});
    EXPECT_EQ(s.loan_amount, 1800000.0);   // 75% of the price
    EXPECT_EQ(s.financing_cost, 18000.0);  // one point
    const auto noi = [](int year) {
        const double rent = grown(264000, 0.03, year);
        return ((rent + grown(3600, 0.02, year)) - 0.05 * rent) - grown(96000, 0.03, year);
    };
    for (int i = 0; i < PROPSIM_YEAR_COUNT; ++i) {
        const int year = i + 1;
        const double rent = grown(264000, 0.03, year);
        EXPECT_EQ(s.gross_income[i], rent + grown(3600, 0.02, year)) << year;
        EXPECT_EQ(s.income_loss[i], 0.05 * rent) << year;
        EXPECT_EQ(s.deductible_expense[i], grown(96000, 0.03, year)) << year;
        EXPECT_EQ(s.cash_expense[i], grown(96000, 0.03, year) + loan.payment[i]) << year;
        EXPECT_EQ(s.capital_addition[i], grown(6000, 0.03, year)) << year;
        // Each year's end is valued by the next year's income, year 30's by year 31's.
        EXPECT_EQ(s.market_value[i], noi(year + 1) / 0.065) << year;
        EXPECT_EQ(s.amortization_deduction[i], 600.0) << year;  // 18,000 over 30 years
        EXPECT_EQ(s.basis_reduction_b[i], 0.0);
        EXPECT_EQ(s.sale_tax_adjustment[i], 0.0);
    }
    EXPECT_EQ(s.interest_deduction, loan.interest);
    EXPECT_EQ(s.debt_balance, loan.balance);
    EXPECT_EQ(s.depreciation_deduction, building.amount);
    EXPECT_EQ(s.basis_reduction_a, building.total);
}

TEST(Property, OtherFormsOfTheBlock)
{
    // A stated value, listed years, a vacancy series, a loan by amount over
    // fewer years than the thirty, no depreciation.
    json doc = described();
    json rent = json::array();
    for (int i = 0; i < PROPSIM_YEAR_COUNT; ++i) rent.push_back(200000 + 1000 * i);
    doc["property"] = {{"rent", rent},
                       {"vacancy", {{"start", 0.1}, {"step", -0.01}, {"years", 5}, {"then", 0.05}}},
                       {"operating_expenses", {{"value", 70000}}},
                       {"value", {{"start", 2500000}, {"growth", 0.02}}}};
    doc["loan"] = {{"amount", 1000000}, {"rate", 0.05}, {"years", 10}, {"points", 0.02}};
    doc.erase("depreciation");
    const scenario_input s = std::get<scenario_input>(parsed(doc));
    EXPECT_EQ(s.gross_income[3], 203000.0);
    EXPECT_EQ(s.income_loss[3], (((0.1 - 0.01) - 0.01) - 0.01) * 203000.0);
    EXPECT_EQ(s.income_loss[29], 0.05 * 229000.0);
    EXPECT_EQ(s.market_value[1], 2500000 * 1.02);
    EXPECT_EQ(s.amortization_deduction[9], 2000.0);  // 20,000 over the loan's ten years
    EXPECT_EQ(s.amortization_deduction[10], 0.0);
    EXPECT_EQ(s.depreciation_deduction[0], 0.0);
    EXPECT_EQ(s.capital_addition[0], 0.0);

    // Bought for cash: no loan, no financing, the expenses alone.
    doc.erase("loan");
    const scenario_input cash = std::get<scenario_input>(parsed(doc));
    EXPECT_EQ(cash.loan_amount, 0.0);
    EXPECT_EQ(cash.financing_cost, 0.0);
    EXPECT_EQ(cash.cash_expense, cash.deductible_expense);
    EXPECT_EQ(cash.debt_balance[0], 0.0);
}

TEST(Property, ExpandedFileRunsToTheSameBits)
{
    const scenario_input first = std::get<scenario_input>(parsed(described()));
    const std::string text = expanded_scenario_text(first);
    const json written = json::parse(text);
    EXPECT_FALSE(written.contains("property"));  // the library's inputs stand in its place
    EXPECT_TRUE(written["market_value"].is_array());
    EXPECT_EQ(written["financing_cost"], 18000.0);
    const scenario_input second = std::get<scenario_input>(parse_scenario(text));
    EXPECT_EQ(expanded_scenario_text(second), text);
    for (const int measure : {PROPSIM_NPV_AFTER_TAX, PROPSIM_IRR_BEFORE_TAX}) {
        const auto a = run_simulation({&first, measure, 7, 11, false});
        const auto b = run_simulation({&second, measure, 7, 11, false});
        ASSERT_EQ(a.outputs.trial_results.size(), b.outputs.trial_results.size());
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit on purpose
        EXPECT_EQ(0, std::memcmp(a.outputs.trial_results.data(), b.outputs.trial_results.data(),
                                 a.outputs.trial_results.size() * sizeof(double)));
    }
}

TEST(Property, LoanPointsAndLtvAtLibraryLevel)
{
    // A library-level file: the loan's share of the price and its points
    // give loan_amount and financing_cost.
    json doc = json::parse(expanded_scenario_text(std::get<scenario_input>(parsed(described()))));
    doc.erase("loan_amount");
    doc.erase("financing_cost");
    doc["loan"] = {{"ltv", 0.5}, {"rate", 0.065}, {"years", 30}, {"points", 0.02}};
    const scenario_input s = std::get<scenario_input>(parsed(doc));
    EXPECT_EQ(s.loan_amount, 1200000.0);
    EXPECT_EQ(s.financing_cost, 24000.0);
    doc["financing_cost"] = 24000;
    EXPECT_EQ(refusal(doc).message,
              "financing_cost: given beside loan.points, from which it follows (loan.points x the "
              "loan's amount (0 without points)); leave financing_cost out");
}

TEST(Property, RefusalsNameTheFieldAndWhatItFollowsFrom)
{
    const struct {
        const char* what;
        const char* path;  // "property.rent", or a top-level field
        json value;        // null: the member or field left out
        const char* message;
        const char* field;
        int year;
    } cases[] = {
        {"a derived series given too",
         "gross_income",
         {{"value", 1}},
         "gross_income: given beside the property block, from which it follows (property.rent + "
         "property.other_income); leave gross_income out",
         "gross_income",
         0},
        {"a derived number given too", "loan_amount", 1800000,
         "loan_amount: given beside the property block", "loan_amount", 0},
        {"the value both ways",
         "property.value",
         {{"value", 1}},
         "property: the market value follows either \"exit_cap_rate\" (0.065) or \"value\"",
         "property",
         0},
        {"no value at all", "property.exit_cap_rate", nullptr,
         "property: the market value follows either", "property", 0},
        {"a cap rate of 0", "property.exit_cap_rate", 0, "property.exit_cap_rate: a rate above 0",
         "property", 0},
        {"a list of 30 valued at a cap rate", "property.rent", json(std::vector<int>(30, 1)),
         "property.rent: expected 31 numbers, one per year, found 30", "property", 0},
        {"a reference",
         "property.operating_expenses",
         {{"sum", {{{"loan", "payment"}}}}},
         "property.operating_expenses.sum[0]: a list or a rule; a property's series cannot refer "
         "to the loan",
         "property",
         0},
        {"a vacancy above 1", "property.vacancy", 5, "property.vacancy: a share from 0 to 1",
         "property", 0},
        {"a misspelt member", "property.rents", 1,
         "property: unknown key 'rents'; did you mean 'rent'?", "property", 0},
        {"no rent", "property.rent", nullptr, "property: missing \"rent\"", "property", 0},
        {"a basis beside the land share", "depreciation.basis", 1000000,
         "depreciation.basis: given beside property.land_share", "depreciation", 0},
        {"neither basis nor land share", "property.land_share", nullptr,
         "depreciation: missing \"basis\"", "depreciation", 0},
        {"amount and ltv", "loan.amount", 1000000,
         "loan: the loan has either \"amount\" or "
         "\"ltv\"",
         "loan", 0},
        {"points above 1", "loan.points", 2, "loan.points: the financing cost as a share", "loan",
         0},
        {"an amount past the double range", "loan.ltv", 1e305,
         "loan.ltv: the amount, ltv x purchase_price, is not a finite number", "loan", 0},
        // Derived values that pass the double range, by field and year.
        {"a value at a tiny cap rate", "property.exit_cap_rate", 1e-310,
         "market_value: year 1: the next year's net operating income / property.exit_cap_rate, "
         "or property.value is not a finite number",
         "market_value", 1},
    };
    for (const auto& c : cases) {
        json doc = described();
        const std::string path = c.path;
        const auto dot = path.find('.');
        json& parent = dot == std::string::npos ? doc : doc[path.substr(0, dot)];
        const std::string key = dot == std::string::npos ? path : path.substr(dot + 1);
        if (c.value.is_null()) parent.erase(key);
        else parent[key] = c.value;
        const scenario_error e = refusal(doc);
        EXPECT_EQ(e.message.rfind(c.message, 0), 0u) << c.what << ": " << e.message;
        EXPECT_EQ(e.field, c.field) << c.what;
        EXPECT_EQ(e.year, c.year) << c.what;
    }
    json doc = described();
    doc["property"]["rent"] = {{"value", 1e308}};
    doc["property"]["other_income"] = {{"start", 1e300}, {"growth", 1}, {"years", 28}};
    const scenario_error e = refusal(doc);
    EXPECT_EQ(e.message,
              "gross_income: year 28: property.rent + property.other_income is not a "
              "finite number (it passes the range of a double, about 1.8e308)");
    EXPECT_EQ(e.field, "gross_income");
    EXPECT_EQ(e.year, 28);
}

TEST(Property, StarterFileIsADescriptionWithEveryInputsUnitBesideIt)
{
    const std::string text(starter_scenario_text());
    const scenario_input s = std::get<scenario_input>(parse_scenario(text));
    ASSERT_TRUE(s.property.has_value());
    EXPECT_EQ(s.holding_years, 10);
    // Every line that gives a number says what it is in (the texts for
    // people give none).
    std::size_t numbers = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t colon = line.find("\": ");
        if (line.rfind("//", 0) == 0 || colon == std::string::npos) continue;
        const std::string value = line.substr(colon + 3, line.find("//") - colon - 3);
        if (value[0] == '"' || value.find_first_of("0123456789") == std::string::npos) continue;
        ++numbers;
        EXPECT_NE(line.find("// "), std::string::npos) << line;
    }
    EXPECT_GT(numbers, 25u);
}

}  // namespace
}  // namespace propsim_tools
