// The pro forma: every series of the library's projection by name, and the
// measures of the holding period as the simulation values them.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "file_io.h"
#include "number_format.h"
#include "pro_forma.h"
#include "pro_forma_document.h"
#include "pro_forma_report.h"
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
    // At library level a year holds the projection's series alone.
    scenario_input library = s;
    library.property.reset();
    const nlohmann::ordered_json flat =
        pro_forma_document(make_pro_forma(library, *find_measure(PROPSIM_IRR_AFTER_TAX)));
    EXPECT_EQ(flat["years"][0].size(), 18u);
    EXPECT_FALSE(flat.contains("sale"));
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
    s.property.reset();  // the library's series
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

// The same bits, -0.0 told from 0.0.
bool same_bits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(ProForma, AnalystRowsAreTheLibrarysProjection)
{
    const scenario_input s = eight_units();
    const pro_forma p = make_pro_forma(s, *find_measure(PROPSIM_IRR_AFTER_TAX));
    const nlohmann::ordered_json doc = pro_forma_document(p);
    // The library's own projection, asked for here.
    propsim_projection q{};
    const propsim_scenario view = scenario_view(s, PROPSIM_IRR_AFTER_TAX, s.holding_years);
    ASSERT_EQ(propsim_project(&view, &q), PROPSIM_OK);
    for (int i = 0; i < PROPSIM_YEAR_COUNT; ++i) {
        const auto& y = doc["years"][i];
        for (const auto& [key, series] :
             {std::pair{"effective_gross_income", q.effective_income},
              std::pair{"cash_flow_before_tax", q.before_tax_cash_flow},
              std::pair{"taxable_income", q.taxable_income}, std::pair{"income_tax", q.income_tax},
              std::pair{"cash_flow_after_tax", q.after_tax_cash_flow}})
            EXPECT_TRUE(same_bits(y[key].get<double>(), series[i])) << key << " " << i + 1;
        const double noi = q.effective_income[i] - s.deductible_expense[i];
        EXPECT_EQ(y["net_operating_income"], noi);
        EXPECT_EQ(y["potential_rent"], s.property->rent[i]);
        EXPECT_EQ(y["vacancy_loss"], 0.06 * s.property->rent[i]);
        EXPECT_NEAR(y["debt_service"].get<double>(),
                    y["interest"].get<double>() + y["principal"].get<double>(), 1e-6);
        EXPECT_EQ(y["dscr"], noi / y["debt_service"].get<double>());
    }
    const int sold = s.holding_years - 1;
    const auto& sale = doc["sale"];
    for (const auto& [key, series] :
         {std::pair{"selling_costs", q.selling_cost},
          std::pair{"before_tax_proceeds", q.before_tax_proceeds},
          std::pair{"tax_on_sale", q.sale_tax}, std::pair{"sale_tax_saving", q.sale_tax_saving},
          std::pair{"after_tax_proceeds", q.after_tax_proceeds}})
        EXPECT_TRUE(same_bits(sale[key].get<double>(), series[sold])) << key;
    EXPECT_EQ(sale["sale_price"], s.market_value[sold]);
    EXPECT_EQ(sale["loan_payoff"], s.debt_balance[sold]);
    // A gain above the depreciation taken: that part at the recapture rate.
    EXPECT_EQ(sale["recapture_tax"], 0.25 * s.basis_reduction_a[sold]);
    EXPECT_EQ(sale["gain_tax"], q.sale_tax[sold] - 0.25 * s.basis_reduction_a[sold]);

    const auto& m = doc["metrics"];
    EXPECT_EQ(m["going_in_cap_rate"], (q.effective_income[0] - s.deductible_expense[0]) / 1200000);
    EXPECT_EQ(m["cash_on_cash"], q.before_tax_cash_flow[0] / q.initial_investment);
    EXPECT_EQ(m["dscr_min"], doc["years"][0]["dscr"]);  // the income grows, the payment does not
    double received = 0.0;
    for (int i = 0; i <= sold; ++i) received += q.after_tax_cash_flow[i];
    EXPECT_EQ(m["equity_multiple"], (received + q.after_tax_proceeds[sold]) / q.initial_investment);
    EXPECT_EQ(m["npv"], *p.npv);
    EXPECT_EQ(m["irr"], *p.irr);
    for (const char* key : {"potential_rent", "dscr", "sale_price", "gain_tax", "irr"})
        EXPECT_TRUE(doc["labels"][key].is_string()) << key;
}

TEST(ProForma, TaxOnSaleSplitsByTheCaseOfTheSalesRule)
{
    const struct {
        const char* what;
        int holding_years;
        double value_factor;  // on the market value
        double income_tax_rate;
        bool all_recapture;  // else none of it, or the base at `base_rate`
        double base_rate;
    } cases[] = {
        {"a sale in year 1, at the income rate", 1, 1.0, 0.35, false, 0.0},
        {"a loss, at the income rate", 10, 0.5, 0.35, false, 0.0},
        {"a gain within the depreciation taken", 10, 0.77, 0.35, true, 0.0},
        {"the whole gain at a low income rate", 10, 1.0, 0.1, false, 0.1},
    };
    for (const auto& c : cases) {
        scenario_input s = eight_units();
        s.holding_years = c.holding_years;
        s.income_tax_rate = c.income_tax_rate;
        for (double& v : s.market_value) v *= c.value_factor;
        const pro_forma p = make_pro_forma(s, *find_measure(PROPSIM_IRR_AFTER_TAX));
        const int sold = c.holding_years - 1;
        const double tax = p.projection.sale_tax[sold];
        const double base = s.basis_reduction_a[sold];
        const double recapture = c.all_recapture ? tax : c.base_rate * base;
        const nlohmann::ordered_json doc = pro_forma_document(p);
        const auto& sale = doc["sale"];
        EXPECT_EQ(sale["recapture_tax"], recapture) << c.what;
        EXPECT_EQ(sale["gain_tax"], tax - recapture) << c.what;
        // Each case is the one it is meant to be.
        const double gain = p.projection.sale_gain[sold];
        if (c.value_factor == 0.5) {
            EXPECT_LT(gain, 0.0) << c.what;
        }
        if (c.all_recapture) {
            EXPECT_TRUE(gain >= 0.0 && gain <= base) << c.what;
        }
        if (c.base_rate > 0.0) {
            EXPECT_LE(c.income_tax_rate * gain, 0.25 * base + (gain - base) * 0.15) << c.what;
        }
    }
}

TEST(ProForma, AnalystTextAndCsv)
{
    scenario_input s = eight_units();
    s.holding_years = 3;
    s.loan.reset();  // a year without debt service has no coverage
    for (double& d : s.cash_expense) d = 0.0;
    const pro_forma p = make_pro_forma(s, *find_measure(PROPSIM_NPV_AFTER_TAX));
    const std::string text = pro_forma_text(p, s);
    for (const char* line :
         {"  net operating income ", "  sale at the end of year 3:",
          "    going-in cap rate (year-one NOI / price)  ", "NPV after tax at 8.00%: "})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("effective_income"), std::string::npos);  // the library's rows are not
    const std::string csv = pro_forma_csv(p);
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "key,label,year,value");
    const std::size_t lines = std::count(csv.begin(), csv.end(), '\n');
    EXPECT_EQ(lines, 1 + 3 * analyst_year_rows.size() + analyst_sale_rows.size() +
                         analyst_metric_rows.size());
    EXPECT_NE(csv.find("\ndscr,\"debt service coverage (NOI / debt service)\",2,\n"),
              std::string::npos);
    EXPECT_NE(csv.find("\ndscr_min,\"lowest debt service coverage\",,\n"), std::string::npos);
    EXPECT_NE(csv.find("\npotential_rent,\"potential rent\",1,129600\n"), std::string::npos);
}

}  // namespace
}  // namespace propsim_tools
