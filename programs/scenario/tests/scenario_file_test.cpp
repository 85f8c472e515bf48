// Reading scenario files: every field by name, the series rules, and a clear
// message for each kind of bad input.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "closest_name.h"
#include "json_report.h"
#include "scenario_fields.h"
#include "scenario_file.h"

namespace propsim_tools {
namespace {

using nlohmann::json;

// Every required field, each with a value of its own so that a field read
// into the wrong place shows: k is the field's place in the table, which is
// its place among propsim_scenario's members.
json distinct_scenario()
{
    json doc = json::object();
    int k = 0;
    for (const scenario_field& f : scenario_fields()) {
        ++k;
        if (!f.required) continue;
        if (std::holds_alternative<year_series scenario_input::*>(f.member)) {
            json list = json::array();
            for (int i = 0; i < PROPSIM_YEAR_COUNT; ++i) list.push_back(k * 1000 + i + 0.5);
            doc[f.name] = list;
        } else {
            doc[f.name] = k;
        }
    }
    doc["holding_years"] = 12;
    return doc;
}

scenario_input parsed_ok(const std::string& text)
{
    auto result = parse_scenario(text);
    if (const auto* e = std::get_if<scenario_error>(&result))
        ADD_FAILURE() << e->message << " in " << text;
    return std::holds_alternative<scenario_input>(result) ? std::get<scenario_input>(result)
                                                          : scenario_input{};
}

scenario_error parse_failure(const std::string& text)
{
    auto result = parse_scenario(text);
    if (std::holds_alternative<scenario_input>(result)) ADD_FAILURE() << "accepted: " << text;
    return std::holds_alternative<scenario_error>(result) ? std::get<scenario_error>(result)
                                                          : scenario_error{};
}

TEST(ScenarioFile, ReadsEveryFieldIntoTheLibrarysParameterOfThatName)
{
    const scenario_input in = parsed_ok(distinct_scenario().dump());
    const propsim_scenario view = scenario_view(in, PROPSIM_IRR_AFTER_TAX, 7);

    EXPECT_EQ(view.gross_income[0], 1000.5);
    EXPECT_EQ(view.income_loss[29], 2029.5);
    EXPECT_EQ(view.debt_balance[3], 10003.5);
    EXPECT_EQ(view.basis_reduction_a[0], 11000.5);
    EXPECT_EQ(view.sale_tax_adjustment[29], 13029.5);
    EXPECT_EQ(view.purchase_price, 14.0);
    EXPECT_EQ(view.draw_for_shortfall, 17);
    EXPECT_EQ(view.discount_rate, 27.0);
    EXPECT_EQ(view.loss_volatility, 34.0);
    EXPECT_EQ(in.holding_years, 12);
    EXPECT_EQ(view.holding_years, 7);  // the caller's choice, e.g. --holding-years
    EXPECT_EQ(view.measure, PROPSIM_IRR_AFTER_TAX);
    // Optional fields.
    EXPECT_EQ(view.reserved_a, 0.0);
    EXPECT_EQ(view.reserved_b, 0.0);
    EXPECT_FALSE(in.measure.has_value());
    EXPECT_TRUE(in.name.empty());
}

TEST(ScenarioFile, WrittenScenarioReadsBackToTheSameValues)
{
    json doc = distinct_scenario();
    doc["name"] = "Corner shop";
    doc["currency"] = "EUR";
    doc["measure"] = "net_after_tax";
    doc["reserved_a"] = -3.25;
    doc["market_value"] = {{"start", 216000}, {"growth", 0.03}};
    const scenario_input first = parsed_ok(doc.dump());
    const json written = scenario_json(first);
    const scenario_input second = parsed_ok(written.dump());
    EXPECT_EQ(json(scenario_json(second)), written);
    EXPECT_EQ(second.market_value, first.market_value);
    EXPECT_EQ(second.measure, PROPSIM_NET_AFTER_TAX);
    EXPECT_EQ(second.currency, "EUR");
}

TEST(ScenarioFile, MeasureByNameOrNumber)
{
    json doc = distinct_scenario();
    doc["measure"] = "irr_before_tax";
    EXPECT_EQ(parsed_ok(doc.dump()).measure, PROPSIM_IRR_BEFORE_TAX);
    doc["measure"] = 2;
    EXPECT_EQ(parsed_ok(doc.dump()).measure, PROPSIM_NPV_BEFORE_TAX);
}

TEST(ScenarioFile, CommentsAndWholeNumbersWrittenWithAPointAreAccepted)
{
    json doc = distinct_scenario();
    doc["holding_years"] = 10.0;
    const std::string text = "// an office\n" + doc.dump() + "\n/* end */";
    EXPECT_EQ(parsed_ok(text).holding_years, 10);
}

year_series rule(const json& r)
{
    json doc = distinct_scenario();
    doc["gross_income"] = r;
    return parsed_ok(doc.dump()).gross_income;
}

TEST(SeriesRule, GrowthMultipliesYearByYear)
{
    const year_series s = rule({{"start", 216000}, {"growth", 0.03}});
    EXPECT_EQ(s[0], 216000.0);
    EXPECT_EQ(s[1], 216000.0 * 1.03);
    for (std::size_t i = 1; i < s.size(); ++i) EXPECT_EQ(s[i], s[i - 1] * (1.0 + 0.03)) << i;
}

TEST(SeriesRule, StepValueYearsAndThen)
{
    const year_series step = rule({{"start", 100}, {"step", 25}});
    EXPECT_EQ(step[0], 100.0);
    EXPECT_EQ(step[29], 100.0 + 29 * 25.0);

    const year_series constant = rule({{"value", -7.5}});
    for (const double v : constant) EXPECT_EQ(v, -7.5);

    // Depreciation for 27 years, then nothing; its running total then held.
    const year_series ending = rule({{"value", 43025}, {"years", 27}});
    EXPECT_EQ(ending[26], 43025.0);
    EXPECT_EQ(ending[27], 0.0);
    const year_series held = rule({{"start", 10}, {"step", 10}, {"years", 3}, {"then", 30}});
    EXPECT_EQ((std::vector<double>(held.begin(), held.begin() + 5)),
              (std::vector<double>{10, 20, 30, 30, 30}));
}

struct bad_case {
    const char* title;
    std::function<void(json&)> change;
    const char* message;  // the whole message, or its start
    const char* field;    // the field the error names as data
    int year = 0;         // the year it names, from 1; 0 for none
};

class BadScenario : public testing::TestWithParam<bad_case> {};

TEST_P(BadScenario, IsRefusedWithAMessageNamingTheField)
{
    json doc = distinct_scenario();
    GetParam().change(doc);
    const scenario_error e = parse_failure(doc.dump());
    EXPECT_EQ(e.message.substr(0, std::string(GetParam().message).size()), GetParam().message)
        << e.message;
    EXPECT_EQ(e.line, 0);
    EXPECT_EQ(e.field, GetParam().field);
    EXPECT_EQ(e.year, GetParam().year);
}

const json short_series = json::array({1, 2, 3});

INSTANTIATE_TEST_SUITE_P(
    Cases, BadScenario,
    testing::Values(
        bad_case{"unknown_field", [](json& d) { d["gros_income"] = 1; },
                 "unknown field 'gros_income'; did you mean 'gross_income'?", "gros_income"},
        bad_case{"unknown_field_far_off", [](json& d) { d["holding_period"] = 1; },
                 "unknown field 'holding_period'; did you mean 'holding_years'?", "holding_period"},
        bad_case{"missing_field", [](json& d) { d.erase("loan_amount"); },
                 "missing field: loan_amount", "loan_amount"},
        bad_case{"missing_fields",
                 [](json& d) {
                     d.erase("loan_amount");
                     d.erase("gross_income");
                 },
                 "missing fields: gross_income, loan_amount", "gross_income"},
        bad_case{"short_series", [](json& d) { d["market_value"] = short_series; },
                 "market_value: expected 30 numbers, one per year, found 3", "market_value"},
        bad_case{"text_in_series", [](json& d) { d["income_loss"][3] = "12,000"; },
                 "income_loss[3]: expected a number, found a string (\"12,000\")", "income_loss",
                 4},
        bad_case{"text_for_number", [](json& d) { d["purchase_price"] = "1.2M"; },
                 "purchase_price: expected a number, found a string (\"1.2M\")", "purchase_price"},
        bad_case{"null_for_number", [](json& d) { d["discount_rate"] = nullptr; },
                 "discount_rate: expected a number, found null", "discount_rate"},
        bad_case{"number_for_series", [](json& d) { d["cash_expense"] = 5; },
                 "cash_expense: expected 30 numbers or a rule such as", "cash_expense"},
        bad_case{"holding_years_zero", [](json& d) { d["holding_years"] = 0; },
                 "holding_years: must be 1 to 30, found 0", "holding_years"},
        bad_case{"holding_years_31", [](json& d) { d["holding_years"] = 31; },
                 "holding_years: must be 1 to 30, found 31", "holding_years"},
        bad_case{"holding_years_fraction", [](json& d) { d["holding_years"] = 2.5; },
                 "holding_years: expected a whole number, found 2.5", "holding_years"},
        bad_case{"draw_factor_fraction", [](json& d) { d["draw_for_capital"] = 0.5; },
                 "draw_for_capital: expected a whole number", "draw_for_capital"},
        bad_case{
            "unknown_measure_name", [](json& d) { d["measure"] = "irr"; },
            "measure: unknown measure 'irr'; known: npv_after_tax, npv_before_tax, irr_after_tax, "
            "irr_before_tax, net_after_tax or 1 to 5 (did you mean",
            "measure"},
        bad_case{"measure_number_6", [](json& d) { d["measure"] = 6; },
                 "measure: unknown measure '6'", "measure"},
        bad_case{"measure_boolean", [](json& d) { d["measure"] = true; },
                 "measure: expected a measure name such as \"irr_after_tax\" or a number 1 to 5, "
                 "found true",
                 "measure"},
        bad_case{"name_not_text", [](json& d) { d["name"] = 5; }, "name: expected a string",
                 "name"},
        bad_case{"rule_key_typo",
                 [](json& d) {
                     d["gross_income"] = {{"valu", 1}};
                 },
                 "gross_income: unknown rule key 'valu'; did you mean 'value'?", "gross_income"},
        bad_case{"rule_start_alone",
                 [](json& d) {
                     d["gross_income"] = {{"start", 1}};
                 },
                 "gross_income: \"start\" needs one of \"growth\" or \"step\"", "gross_income"},
        bad_case{"rule_value_and_start",
                 [](json& d) {
                     d["gross_income"] = {{"start", 1}, {"value", 1}};
                 },
                 "gross_income: a rule has either \"value\" or \"start\"", "gross_income"},
        bad_case{"rule_value_with_step",
                 [](json& d) {
                     d["gross_income"] = {{"value", 1}, {"step", 1}};
                 },
                 "gross_income: \"growth\" and \"step\" go with \"start\"", "gross_income"},
        bad_case{"rule_then_without_years",
                 [](json& d) {
                     d["gross_income"] = {{"value", 1}, {"then", 0}};
                 },
                 "gross_income: \"then\" needs \"years\"", "gross_income"},
        bad_case{"rule_years_31",
                 [](json& d) {
                     d["gross_income"] = {{"value", 1}, {"years", 31}};
                 },
                 "gross_income.years: must be 1 to 30, found 31", "gross_income"},
        bad_case{"rule_key_far_off",
                 [](json& d) {
                     d["gross_income"] = {{"start", 1}, {"x", 1}};
                 },
                 "gross_income: unknown rule key 'x' (a rule's keys: value, start, growth, step, "
                 "years, then)",
                 "gross_income"},
        // Finite inputs whose series pass the double range: the field and the year named.
        bad_case{"growth_overflows",
                 [](json& d) {
                     d["gross_income"] = {{"start", 1e308}, {"growth", 1}};
                 },
                 "gross_income: year 2: the rule's value is not a finite number", "gross_income",
                 2},
        bad_case{"step_overflows",
                 [](json& d) {
                     d["market_value"] = {{"start", -1.7e308}, {"step", -1e308}};
                 },
                 "market_value: year 2: the rule's value is not a finite number", "market_value",
                 2},
        bad_case{"sum_overflows",
                 [](json& d) {
                     d["cash_expense"] = {{"sum", {{{"value", 1.5e308}}, {{"value", 1.5e308}}}}};
                 },
                 "cash_expense: year 1: the sum is not a finite number", "cash_expense", 1},
        bad_case{"sum_term_overflows",
                 [](json& d) {
                     d["cash_expense"] = {
                         {"sum", {{{"value", 1}}, {{"start", 1e300}, {"growth", 1e10}}}}};
                 },
                 "cash_expense.sum[1]: year 2: the rule's value is not a finite number",
                 "cash_expense", 2},
        bad_case{"rule_growth_text",
                 [](json& d) {
                     d["gross_income"] = {{"start", 1}, {"growth", "3%"}};
                 },
                 "gross_income.growth: expected a number", "gross_income"}),
    [](const testing::TestParamInfo<bad_case>& info) { return std::string(info.param.title); });

struct malformed_case {
    const char* text;
    int line, column;
    const char* reason;  // the start of the message
};

TEST(ScenarioFile, MalformedJsonGivesLineAndColumn)
{
    const malformed_case cases[] = {
        {"", 1, 1, "syntax error while parsing value - unexpected end of input"},
        {"{\n  \"gross_income\": [1, 2,,]\n}", 2, 25,
         "syntax error while parsing value - unexpected ','"},
        {"{\n  \"purchase_price\": tru\n}", 2, 24,
         "syntax error while parsing value - invalid literal"},
        {"{\"a\": 1}\n{", 2, 1,
         "syntax error while parsing value - unexpected '{'; expected end of input"},
        {"{\"a\": \"open", 1, 12, "syntax error while parsing value - invalid string"},
    };
    for (const malformed_case& c : cases) {
        const scenario_error e = parse_failure(c.text);
        EXPECT_EQ(e.line, c.line) << c.text;
        EXPECT_EQ(e.column, c.column) << c.text;
        EXPECT_EQ(e.message.rfind(c.reason, 0), 0u) << e.message;
    }
}

// A key given twice is the fault of the field it is in, or of itself at the top.
TEST(ScenarioFile, KeyGivenTwiceNamesItsField)
{
    std::string text = distinct_scenario().dump();
    text.insert(1, R"("loan": {"amount": 1, "amount": 2}, "purchase_price": 1, )");
    const scenario_error nested = parse_failure(text);
    EXPECT_EQ(nested.message, "field 'amount' is given twice");
    EXPECT_EQ(nested.field, "loan");

    const scenario_error top = parse_failure(R"({"purchase_price": 1, "purchase_price": 2})");
    EXPECT_EQ(top.field, "purchase_price");
}

TEST(ScenarioFile, OtherDocumentsAreRefusedWithoutThrowing)
{
    const scenario_error nul = parse_failure(std::string("{\n  \"a\": \0}", 11));
    EXPECT_EQ(nul.message, "a NUL byte: a scenario file is JSON text");
    EXPECT_EQ(nul.line, 2);
    EXPECT_EQ(nul.column, 8);
    EXPECT_EQ(parse_failure("[1, 2]").message,
              "a scenario is a JSON object of named fields, found a list of 2 values");
    EXPECT_EQ(parse_failure(R"({"loan_amount": 1, "loan_amount": 2})").message,
              "field 'loan_amount' is given twice");
    json doc = distinct_scenario();
    std::string text = doc.dump();
    text.replace(text.find("\"purchase_price\":14"), 19, "\"purchase_price\":1e400");
    EXPECT_EQ(parse_failure(text).message, "a number is too large for a double: '1e400'");
}

TEST(ClosestName, SuggestsOnlyANameCloseToTheGivenOne)
{
    const std::vector<std::string_view> fields{"reserve_rate", "holding_years", "loan_amount"};
    EXPECT_EQ(close_name("loan_amout", fields), "loan_amount");
    EXPECT_EQ(close_name("holding_period", fields), "holding_years");  // the same first word
    EXPECT_EQ(close_name("extra_note", fields), std::nullopt);
    const std::vector<std::string_view> options{"--seed", "--measure", "--json"};
    EXPECT_EQ(close_name("--sed", options), "--seed");
    EXPECT_EQ(close_name("--jsn", options), "--json");
    EXPECT_EQ(close_name("--verbose", options), std::nullopt);
    const std::vector<std::string_view> commands{"run", "expand", "fields"};
    EXPECT_EQ(close_name("rnu", commands), "run");  // two letters exchanged: one edit
    EXPECT_EQ(edit_distance("kitten", "sitting"), 3);
}

// The README's table of fields is the one the program prints.
TEST(ScenarioFields, ReadmeTableIsTheProgramsTable)
{
    std::ifstream file(PROPSIM_README_PATH);
    ASSERT_TRUE(file) << PROPSIM_README_PATH;
    std::stringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();
    const std::string table = fields_markdown();
    const std::size_t header = table.find('\n') + 1;
    const std::size_t at = readme.find(table.substr(0, header));
    ASSERT_NE(at, std::string::npos) << "the README has no field table";
    EXPECT_EQ(readme.substr(at, table.size()), table)
        << "update the README with the output of propsim fields --markdown";
}

// Every input of the library is a field of the file, of the same kind.
TEST(ScenarioFields, EveryLibraryInputIsAFileField)
{
    for (const propsim_tables::field_row& row : propsim_tables::scenario_fields) {
        const scenario_field* f = find_scenario_field(row.name);
        ASSERT_NE(f, nullptr) << row.name;
        EXPECT_EQ(f->input, &row);
        EXPECT_EQ(std::holds_alternative<year_series scenario_input::*>(f->member),
                  row.kind == propsim_tables::field_kind::series)
            << row.name;
    }
}

}  // namespace
}  // namespace propsim_tools
