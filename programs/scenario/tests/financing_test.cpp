// Loan schedules and depreciation, and the scenario files that describe them
// in blocks and refer to them from series.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "file_io.h"
#include "financing.h"
#include "json_report.h"
#include "scenario_file.h"
#include "simulation_run.h"

namespace propsim_tools {
namespace {

using nlohmann::json;

// The annuity functions of the usual financial libraries, in their sign
// convention (money received positive, so a loan's payments are negative),
// evaluated by their own closed forms, period by period.
struct annuity {
    double rate;  // per period
    int periods;
    double present_value;

    double pmt() const
    {
        if (rate == 0.0) return -present_value / periods;
        const double t = std::pow(1.0 + rate, periods);
        return -(present_value * t) / ((t - 1.0) / rate);
    }
    // The future value after `k` periods of payments `p`.
    double fv(int k, double p) const
    {
        if (rate == 0.0) return -(present_value + p * k);
        const double t = std::pow(1.0 + rate, k);
        return -(present_value * t + p * (t - 1.0) / rate);
    }
    double ipmt(int per) const { return fv(per - 1, pmt()) * rate; }
    double ppmt(int per) const { return pmt() - ipmt(per); }
};

struct loan_case {
    const char* what;
    loan_terms loan;
};

const loan_case loan_cases[] = {
    {"thirty years monthly", {900000, 0.0675, 30, 12}},
    {"twenty-five years monthly", {1680000, 0.065, 25, 12}},
    {"no interest", {120000, 0.0, 10, 12}},
    {"forty years, past the series", {500000, 0.05, 40, 12}},
    {"quarterly", {250000, 0.08, 7, 4}},
    {"two and a half years", {100000, 0.06, 2.5, 12}},
    {"yearly, one year", {50000, 0.1, 1, 1}},
};

TEST(LoanSchedule, YearTotalsMatchTheAnnuityFunctionsToTheCent)
{
    for (const loan_case& c : loan_cases) {
        SCOPED_TRACE(c.what);
        const loan_terms& l = c.loan;
        const annuity a{l.rate / l.payments_per_year,
                        static_cast<int>(std::lround(l.years * l.payments_per_year)), l.amount};
        const loan_schedule s = amortise(l);
        double balance = l.amount;
        for (int year = 0; year < PROPSIM_YEAR_COUNT; ++year) {
            double payment = 0.0, interest = 0.0, principal = 0.0;
            for (int k = year * l.payments_per_year + 1;
                 k <= (year + 1) * l.payments_per_year && k <= a.periods; ++k) {
                payment -= a.pmt();
                interest -= a.ipmt(k);
                principal -= a.ppmt(k);
            }
            balance -= principal;
            EXPECT_NEAR(s.payment[year], payment, 0.005) << "year " << year + 1;
            EXPECT_NEAR(s.interest[year], interest, 0.005) << "year " << year + 1;
            EXPECT_NEAR(s.principal[year], principal, 0.005) << "year " << year + 1;
            EXPECT_NEAR(s.balance[year], std::max(balance, 0.0), 0.005) << "year " << year + 1;
            if ((year + 1) * l.payments_per_year >= a.periods) {
                EXPECT_EQ(s.balance[year], 0.0);
            }
        }
    }
}

TEST(LoanSchedule, KnownPayment)
{
    // 900,000 at 6.75% over 30 years: 5,837.38 a month.
    EXPECT_NEAR(loan_period_payment({900000, 0.0675, 30, 12}), 5837.38, 0.005);
    EXPECT_EQ(loan_period_payment({120000, 0.0, 10, 12}), 1000.0);
}

// A rate too small to change 1 + r in a double still gives the schedule of
// no interest (to the cent), not an infinite or wildly wrong payment.
TEST(LoanSchedule, TinyRatesAmortiseLikeNoInterest)
{
    const loan_schedule none = amortise({120000, 0.0, 10, 12});
    for (const double rate : {1e-17, 1e-15, 1e-12}) {
        SCOPED_TRACE(rate);
        const loan_terms l{120000, rate, 10, 12};
        EXPECT_NEAR(loan_period_payment(l), 1000.0, 1e-6);
        const loan_schedule s = amortise(l);
        for (int year = 0; year < PROPSIM_YEAR_COUNT; ++year) {
            EXPECT_NEAR(s.payment[year], none.payment[year], 0.005) << "year " << year + 1;
            EXPECT_NEAR(s.balance[year], none.balance[year], 0.005) << "year " << year + 1;
        }
    }
}

TEST(Depreciation, StraightLineWithAPartYearAtTheEnd)
{
    const depreciation_schedule d = depreciate({979200, 27.5});
    for (int year = 0; year < 27; ++year) EXPECT_EQ(d.amount[year], 979200 / 27.5);
    EXPECT_EQ(d.amount[27], 979200 / 27.5 * 0.5);
    for (int year = 28; year < PROPSIM_YEAR_COUNT; ++year) EXPECT_EQ(d.amount[year], 0.0);
    EXPECT_EQ(d.total[0], d.amount[0]);
    EXPECT_EQ(d.total[1], d.amount[0] + d.amount[1]);
    EXPECT_NEAR(d.total[29], 979200, 1e-6);
    EXPECT_EQ(d.total[29], d.total[27]);

    const depreciation_schedule longer = depreciate({390000, 39});
    EXPECT_EQ(longer.amount[29], 10000.0);
    EXPECT_NEAR(longer.total[29], 300000.0, 1e-6);
}

json office()
{
    auto text = read_text_file(PROPSIM_EXAMPLES_DIR "/office-loan-reserve.json");
    return json::parse(std::get<std::string>(text));
}

std::variant<scenario_input, scenario_error> parsed(const json& doc)
{
    return parse_scenario(doc.dump());
}

std::string error_of(const json& doc)
{
    const auto result = parsed(doc);
    if (const auto* e = std::get_if<scenario_error>(&result)) return e->message;
    ADD_FAILURE() << "accepted";
    return "";
}

json with_loan()
{
    json doc = office();
    doc.erase("loan_amount");
    doc["loan"] = {{"amount", 1680000}, {"rate", 0.065}, {"years", 25}, {"payments_per_year", 1}};
    doc["depreciation"] = {{"basis", 1958400}, {"years", 39}};
    doc["cash_expense"] = {{"sum", {{{"start", 112000}, {"growth", 0.03}}, {{"loan", "payment"}}}}};
    doc["interest_deduction"] = {{"loan", "interest"}};
    doc["amortization_deduction"] = {{"loan", "principal"}};
    doc["debt_balance"] = {{"loan", "balance"}};
    doc["depreciation_deduction"] = {{"depreciation", "amount"}};
    doc["basis_reduction_a"] = {{"depreciation", "total"}};
    return doc;
}

TEST(ScenarioBlocks, SeriesReferToTheLoanAndTheDepreciation)
{
    const scenario_input s = std::get<scenario_input>(parsed(with_loan()));
    const loan_schedule loan = amortise({1680000, 0.065, 25, 1});
    const depreciation_schedule d = depreciate({1958400, 39});
    EXPECT_EQ(s.loan_amount, 1680000.0);  // follows from the loan
    double expense = 112000;
    for (int i = 0; i < PROPSIM_YEAR_COUNT; ++i) {
        EXPECT_EQ(s.cash_expense[i], expense + loan.payment[i]) << i;
        expense *= 1.03;
    }
    EXPECT_EQ(s.interest_deduction, loan.interest);
    EXPECT_EQ(s.amortization_deduction, loan.principal);
    EXPECT_EQ(s.debt_balance, loan.balance);
    EXPECT_EQ(s.depreciation_deduction, d.amount);
    EXPECT_EQ(s.basis_reduction_a, d.total);
    EXPECT_EQ(s.debt_balance[24], 0.0);
    // The office's own figures, rounded in its file, are the same yearly loan.
    const json listed = office()["interest_deduction"];
    for (int i = 0; i < PROPSIM_YEAR_COUNT; ++i)
        EXPECT_NEAR(s.interest_deduction[i], listed[i].get<double>(), 1.0) << i;
}

TEST(ScenarioBlocks, SumsNestAndTakeEveryForm)
{
    json doc = with_loan();
    doc["capital_addition"] = {
        {"sum",
         {json::array({1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                       16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}),
          {{"value", 100}, {"years", 2}},
          {{"sum", {{{"depreciation", "amount"}}}}}}}};
    const scenario_input s = std::get<scenario_input>(parsed(doc));
    const double d = 1958400.0 / 39;
    EXPECT_EQ(s.capital_addition[0], 1 + 100 + d);
    EXPECT_EQ(s.capital_addition[2], 3 + 0 + d);
}

TEST(ScenarioBlocks, LoanAmountGivenMustBeTheLoans)
{
    json doc = with_loan();
    doc["loan_amount"] = 1680000;
    EXPECT_EQ(std::get<scenario_input>(parsed(doc)).loan_amount, 1680000.0);
    doc["loan_amount"] = 5000000;
    const std::string message = error_of(doc);
    EXPECT_NE(message.find("loan_amount: 5000000 differs from the loan's amount (loan.amount) "
                           "1680000"),
              std::string::npos)
        << message;
}

TEST(ScenarioBlocks, BadBlocksAndReferencesAreNamed)
{
    const struct {
        const char* field;
        json value;
        const char* message;
    } cases[] = {
        {"loan", {{"amount", 1}, {"rate", 0.05}}, "loan: missing \"years\""},
        {"loan",
         {{"amount", 1}, {"rate", 0.05}, {"years", 10}, {"payment_per_year", 4}},
         "loan: unknown key 'payment_per_year'; did you mean 'payments_per_year'?"},
        {"loan", {{"amount", 1}, {"rate", 0.05}, {"years", 0}}, "loan.years: the term"},
        {"loan", {{"amount", 1}, {"rate", 0.05}, {"years", 10.01}}, "loan.years: the term"},
        {"loan", {{"amount", 1}, {"rate", -13}, {"years", 10}}, "loan.rate: a fraction per year"},
        {"loan",
         {{"amount", 1}, {"rate", 0.05}, {"years", 10}, {"payments_per_year", 0}},
         "loan.payments_per_year: must be 1 to 366"},
        {"loan",
         {{"amount", "1M"}, {"rate", 0.05}, {"years", 10}},
         "loan.amount: expected a number"},
        {"depreciation", {{"basis", 1}, {"years", -2}}, "depreciation.years: the years"},
        {"depreciation", json::array({1, 2}), "depreciation: expected an object"},
        {"debt_balance",
         {{"loan", "owed"}},
         "debt_balance.loan: unknown part 'owed' of the loan; known: \"payment\", \"interest\", "
         "\"principal\" or \"balance\""},
        {"basis_reduction_a", {{"depreciation", "totl"}}, "did you mean \"total\"?"},
        {"cash_expense", {{"sum", json::array()}}, "cash_expense.sum: expected a list of series"},
        {"cash_expense",
         {{"sum", {{{"loan", "paymnt"}}}}},
         "cash_expense.sum[0].loan: unknown part 'paymnt'"},
        // A key beside a reference or a sum is the key named, not the reference.
        {"interest_deduction",
         {{"loan", "balance"}, {"x", 1}},
         "interest_deduction: unknown key 'x' beside \"loan\", which stands alone"},
        {"cash_expense",
         {{"sum", {{{"value", 1}}}}, {"years", 3}},
         "cash_expense: unknown key 'years' beside \"sum\""},
        // A schedule that passes the double range, in the first year it does.
        {"loan",
         {{"amount", 1e308}, {"rate", 2}, {"years", 25}, {"payments_per_year", 1}},
         "cash_expense.sum[1]: year 1: the loan's payment is not a finite number"},
        {"loan",
         {{"amount", 1680000}, {"rate", 1e303}, {"years", 25}, {"payments_per_year", 1}},
         "cash_expense.sum[1]: year 1: the loan's payment is not a finite number"},
        {"depreciation",
         {{"basis", 1.7e308}, {"years", 0.5}},
         "depreciation_deduction: year 1: the depreciation's amount is not a finite number"},
    };
    json deep = {{"value", 1}};
    for (int level = 0; level < 17; ++level) deep = {{"sum", {deep}}};
    json doc = with_loan();
    doc["capital_addition"] = deep["sum"][0];  // sixteen deep
    EXPECT_EQ(std::get<scenario_input>(parsed(doc)).capital_addition[0], 1.0);
    doc["capital_addition"] = deep;
    EXPECT_NE(error_of(doc).find("sums nested more than 16 deep"), std::string::npos);

    for (const auto& c : cases) {
        json doc = with_loan();
        doc[c.field] = c.value;
        const std::string message = error_of(doc);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    doc = office();
    doc["debt_balance"] = {{"loan", "balance"}};
    EXPECT_EQ(error_of(doc),
              "debt_balance: refers to the loan, but the file has no \"loan\" block");
    doc = office();
    doc["basis_reduction_a"] = {{"depreciation", "total"}};
    EXPECT_EQ(error_of(doc),
              "basis_reduction_a: refers to the depreciation, but the file has no "
              "\"depreciation\" block");
    doc = office();
    doc.erase("loan_amount");
    EXPECT_EQ(error_of(doc), "missing field: loan_amount");
}

TEST(Expand, ReadsBackToTheSameScenarioAndTheSameRun)
{
    const scenario_input first = std::get<scenario_input>(parsed(with_loan()));
    const std::string text = expanded_scenario_text(first);
    const json written = json::parse(text);
    EXPECT_TRUE(written["cash_expense"].is_array());
    EXPECT_EQ(written["loan_amount"], 1680000.0);
    EXPECT_EQ(written["loan"]["payments_per_year"], 1);
    EXPECT_EQ(json(scenario_json(first)), written);  // the JSON report's inputs

    const scenario_input second = std::get<scenario_input>(parse_scenario(text));
    EXPECT_EQ(expanded_scenario_text(second), text);
    const auto a = run_simulation({&first, PROPSIM_IRR_AFTER_TAX, 10, 9, false});
    const auto b = run_simulation({&second, PROPSIM_IRR_AFTER_TAX, 10, 9, false});
    EXPECT_EQ(a.outputs.trial_results, b.outputs.trial_results);
}

}  // namespace
}  // namespace propsim_tools
