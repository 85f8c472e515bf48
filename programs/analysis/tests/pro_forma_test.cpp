// The pro forma: every series of the library's projection by name, and the
// measures of the holding period as the simulation values them.
#include <gtest/gtest.h>

#include <string>

#include "file_io.h"
#include "number_format.h"
#include "pro_forma.h"
#include "projection_series.h"
#include "run_summary.h"
#include "simulation_run.h"

namespace propsim_tools {
namespace {

scenario_input eight_units()
{
    auto text = read_text_file(PROPSIM_EXAMPLES_DIR "/eight-units-loan.json");
    return std::get<scenario_input>(parse_scenario(std::get<std::string>(text)));
}

TEST(ProForma, DocumentHoldsEverySeriesOfEveryYearInTheRecordsOrder)
{
    const scenario_input s = eight_units();
    ASSERT_EQ(s.holding_years, 10);
    const pro_forma p = make_pro_forma(s, *find_measure(PROPSIM_IRR_AFTER_TAX));
    const nlohmann::ordered_json doc = pro_forma_document(p);
    EXPECT_EQ(doc.begin().key(), "initial_investment");
    EXPECT_EQ(doc["initial_investment"], 25000 + 1200000 + 13500 + 24000 - 900000);
    ASSERT_EQ(doc["years"].size(), 30u);
    for (int i = 0; i < 30; ++i) {
        const auto& year = doc["years"][i];
        auto key = year.begin();
        EXPECT_EQ(key.key(), "year");
        EXPECT_EQ(key.value(), i + 1);
        for (const projection_series& series : projection_series_list) {
            ++key;
            ASSERT_EQ(key.key(), series.name);
            EXPECT_EQ(key.value().get<double>(), (p.projection.*series.member)[i]);
        }
    }
    EXPECT_EQ(doc["years"][0].size(), 18u);
    EXPECT_EQ(doc["years"][29]["selling_cost"], p.projection.selling_cost[29]);
    // The scenario's loan is paid down: the debt is not in the record, but
    // the proceeds of year 10 are the value less costs, the balance and the
    // reserve's end.
    EXPECT_EQ(p.projection.before_tax_proceeds[9],
              s.market_value[9] - p.projection.selling_cost[9] - s.debt_balance[9] +
                  p.projection.reserve_end[9]);
}

TEST(ProForma, MeasuresAreTheSimulationsWithoutShocks)
{
    scenario_input s = eight_units();
    s.holding_years = 7;
    for (const int number :
         {PROPSIM_IRR_AFTER_TAX, PROPSIM_NPV_BEFORE_TAX, PROPSIM_NET_AFTER_TAX}) {
        const measure_info& m = *find_measure(number);
        const pro_forma p = make_pro_forma(s, m);
        scenario_input still = s;
        still.price_volatility = still.value_volatility = still.income_volatility =
            still.loss_volatility = 0.0;
        const auto run = [&](int measure) {
            return run_simulation({&still, measure, 7, 3, false}).outputs.trial_results[1234];
        };
        EXPECT_EQ(*p.value, run(number)) << m.name;
        EXPECT_EQ(*p.npv, run(p.npv_measure->number));
        EXPECT_EQ(*p.irr, run(p.irr_measure->number));
        EXPECT_EQ(p.npv_measure->number == PROPSIM_NPV_BEFORE_TAX,
                  number == PROPSIM_NPV_BEFORE_TAX);
    }
}

TEST(ProForma, TextShowsTheHoldingPeriodAndCsvEveryYear)
{
    scenario_input s = eight_units();
    s.holding_years = 3;
    const pro_forma p = make_pro_forma(s, *find_measure(PROPSIM_IRR_AFTER_TAX));
    const std::string text = pro_forma_text(p, s);
    EXPECT_NE(text.find("3 sale"), std::string::npos) << text;
    const std::string heading = text.substr(text.find("  year"));
    EXPECT_EQ(heading.substr(0, heading.find('\n')).find(" 4"), std::string::npos) << text;
    EXPECT_NE(text.find("IRR after tax: "), std::string::npos);
    EXPECT_NE(text.find(rate_precision_note()), std::string::npos);
    EXPECT_NE(text.find("NPV after tax at 8.00%: "), std::string::npos);

    const std::string csv = pro_forma_csv(p);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 32);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "year,initial_investment,effective_income,reserve_end,reserve_interest,"
              "reserve_change,cash_before_reserve,before_tax_cash_flow,taxable_income,"
              "suspended_loss,income_tax,after_tax_cash_flow,adjusted_basis,sale_gain,"
              "sale_tax_saving,sale_tax,before_tax_proceeds,after_tax_proceeds,selling_cost");
    EXPECT_NE(csv.find("\n0,362500,,,"), std::string::npos);
}

}  // namespace
}  // namespace propsim_tools
