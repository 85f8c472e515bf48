#include "pro_forma.h"

#include <cmath>
#include <stdexcept>

#include "json_values.h"
#include "number_format.h"
#include "projection_series.h"
#include "run_summary.h"
#include "simulation_run.h"
#include "terminal_text.h"
#include "text_table.h"

namespace propsim_tools {
namespace {

using nlohmann::ordered_json;

// The measure of the same side (after or before tax) that discounts at the
// scenario's rate, or solves for the rate.
const measure_info& on_same_side(const measure_info& measure, propsim_tables::measure_rate rate)
{
    for (const measure_info& m : all_measures)
        if (m.tax == measure.tax && m.rate == rate) return m;
    throw std::logic_error("no measure values the same side at that rate");
}

// Without shocks every trial gives the same value; the median is one of them.
std::optional<double> unshocked_value(const scenario_input& scenario, const measure_info& measure)
{
    scenario_input still = scenario;
    still.price_volatility = still.value_volatility = still.income_volatility =
        still.loss_volatility = 0.0;
    const simulation_result r =
        run_simulation({&still, measure.number, still.holding_years, 0, false});
    return result_value(r.outputs.percentile(50));
}

}  // namespace

pro_forma make_pro_forma(const scenario_input& scenario, const measure_info& measure)
{
    pro_forma p{};
    const propsim_scenario view = scenario_view(scenario, measure.number, scenario.holding_years);
    const int status = propsim_project(&view, &p.projection);
    if (status != PROPSIM_OK)
        throw std::runtime_error("the simulation library refused the projection (error " +
                                 std::to_string(status) + ")");
    p.holding_years = scenario.holding_years;
    p.measure = &measure;
    p.discount_rate = scenario.discount_rate;
    p.npv_measure = &on_same_side(measure, propsim_tables::measure_rate::scenario);
    p.irr_measure = &on_same_side(measure, propsim_tables::measure_rate::solved);
    p.npv = unshocked_value(scenario, *p.npv_measure);
    p.irr = unshocked_value(scenario, *p.irr_measure);
    p.value = measure.number == p.npv_measure->number   ? p.npv
              : measure.number == p.irr_measure->number ? p.irr
                                                        : unshocked_value(scenario, measure);
    return p;
}

ordered_json pro_forma_document(const pro_forma& p)
{
    ordered_json years = ordered_json::array();
    for (int i = 0; i < PROPSIM_YEAR_COUNT; ++i) {
        ordered_json year{{"year", i + 1}};
        for (const projection_series& s : projection_series_list)
            year[s.name] = number_or_null((p.projection.*s.member)[i]);
        years.push_back(std::move(year));
    }
    return {
        {"initial_investment", number_or_null(p.projection.initial_investment)},
        {"years", std::move(years)},
        {"holding_years", p.holding_years},
        {"measure", p.measure->name},
        {"discount_rate", p.discount_rate},
        {"npv", number_or_null(p.npv)},
        {"irr", number_or_null(p.irr)},
        {"value", number_or_null(p.value)},
    };
}

std::string pro_forma_text(const pro_forma& p, const scenario_input& scenario)
{
    std::vector<table_row> rows;
    table_row heading{"year"};
    for (int y = 1; y <= p.holding_years; ++y)
        heading.push_back(std::to_string(y) + (y == p.holding_years ? " sale" : ""));
    rows.push_back(heading);
    bool sale_rows = false;
    for (const projection_series& s : projection_series_list) {
        if (s.at_sale && !sale_rows) {
            rows.push_back({"if sold at the year's end:"});
            sale_rows = true;
        }
        table_row row{std::string(s.at_sale ? "  " : "") + std::string(s.name)};
        for (int i = 0; i < p.holding_years; ++i)
            row.push_back(format_amount((p.projection.*s.member)[i]));
        rows.push_back(std::move(row));
    }

    std::string out = scenario.name.empty() ? "" : terminal_text(scenario.name) + "\n";
    out += "base case without shocks, sold after year " + std::to_string(p.holding_years);
    if (!scenario.currency.empty()) out += ", amounts in " + terminal_text(scenario.currency);
    out += "\n  initial_investment " + format_amount(p.projection.initial_investment) + "\n";
    out += render_table(rows, "  ");
    out += "\n  " + std::string(p.npv_measure->title) + " at " + format_percent(p.discount_rate) +
           ": " + format_measure_value(p.npv, *p.npv_measure) + "\n";
    out += "  " + std::string(p.irr_measure->title) + ": " +
           format_measure_value(p.irr, *p.irr_measure) + "\n";
    out += "  " + rate_precision_note() + "\n";
    if (p.measure != p.npv_measure && p.measure != p.irr_measure)
        out += "  " + std::string(p.measure->title) + ": " +
               format_measure_value(p.value, *p.measure) + "\n";
    return out;
}

std::string pro_forma_csv(const pro_forma& p)
{
    std::string out = "year,initial_investment";
    for (const projection_series& s : projection_series_list) out += "," + std::string(s.name);
    out += "\n0," + exact_number(p.projection.initial_investment) +
           std::string(projection_series_list.size(), ',') + "\n";
    for (int i = 0; i < PROPSIM_YEAR_COUNT; ++i) {
        out += std::to_string(i + 1) + ",";
        for (const projection_series& s : projection_series_list)
            out += "," + exact_number((p.projection.*s.member)[i]);
        out += "\n";
    }
    return out;
}

}  // namespace propsim_tools
