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
    if (scenario.property)
        p.analyst = make_analyst_pro_forma(scenario, p.projection, p.npv_measure->after_tax(),
                                           p.npv, p.irr);
    return p;
}

namespace {

// Each row's figure under its key; a key the object has already (the
// library's taxable_income) keeps its place, the same figure.
template <std::size_t n>
void put_rows(ordered_json& object, const std::array<analyst_row, n>& rows,
              const std::array<figure, n>& figures)
{
    for (std::size_t k = 0; k < n; ++k) object[rows[k].key] = number_or_null(figures[k]);
}

// A row's words without the indent that sets it under another in the table.
std::string_view label_words(const analyst_row& row)
{
    return row.label.substr(row.label.find_first_not_of(' '));
}

ordered_json labels_document()
{
    ordered_json labels = ordered_json::object();
    const auto add = [&](const auto& rows) {
        for (const analyst_row& r : rows) labels[r.key] = label_words(r);
    };
    add(analyst_year_rows);
    add(analyst_sale_rows);
    add(analyst_metric_rows);
    return labels;
}

}  // namespace

ordered_json pro_forma_document(const pro_forma& p)
{
    ordered_json years = ordered_json::array();
    for (int i = 0; i < PROPSIM_YEAR_COUNT; ++i) {
        ordered_json year{{"year", i + 1}};
        for (const projection_series& s : projection_series_list)
            year[s.name] = number_or_null((p.projection.*s.member)[i]);
        if (p.analyst) put_rows(year, analyst_year_rows, p.analyst->years[i]);
        years.push_back(std::move(year));
    }
    ordered_json out{
        {"initial_investment", number_or_null(p.projection.initial_investment)},
        {"years", std::move(years)},
        {"holding_years", p.holding_years},
        {"measure", p.measure->name},
        {"discount_rate", p.discount_rate},
        {"npv", number_or_null(p.npv)},
        {"irr", number_or_null(p.irr)},
        {"value", number_or_null(p.value)},
    };
    if (!p.analyst) return out;
    ordered_json sale = ordered_json::object(), metrics = ordered_json::object();
    put_rows(sale, analyst_sale_rows, p.analyst->sale);
    put_rows(metrics, analyst_metric_rows, p.analyst->metrics);
    out["sale"] = std::move(sale);
    out["metrics"] = std::move(metrics);
    out["labels"] = labels_document();
    return out;
}

namespace {

// The library's series, the years as columns.
void add_library_rows(std::vector<table_row>& rows, const pro_forma& p)
{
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
}

// A figure as people read it: an amount, a coverage or multiple, a rate.
std::string shown(const figure& f, std::string_view key)
{
    if (!f) return "n/a";
    if (key == "dscr" || key == "dscr_min" || key == "equity_multiple") return format_ratio(*f);
    if (key == "going_in_cap_rate" || key == "cash_on_cash") return format_percent(*f);
    return format_amount(*f);
}

// The holding period's years, the sale's marked.
table_row year_heading(const pro_forma& p)
{
    table_row heading{"year"};
    for (int y = 1; y <= p.holding_years; ++y)
        heading.push_back(std::to_string(y) + (y == p.holding_years ? " sale" : ""));
    return heading;
}

std::string analyst_text(const pro_forma& p)
{
    const analyst_pro_forma& a = *p.analyst;
    std::vector<table_row> rows{year_heading(p)};
    for (std::size_t k = 0; k < analyst_year_rows.size(); ++k) {
        table_row row{std::string(analyst_year_rows[k].label)};
        for (int i = 0; i < p.holding_years; ++i)
            row.push_back(shown(a.years[i][k], analyst_year_rows[k].key));
        rows.push_back(std::move(row));
    }
    std::string out = render_table(rows, "  ");
    std::vector<table_row> sale;
    for (std::size_t k = 0; k < analyst_sale_rows.size(); ++k)
        sale.push_back(
            {std::string(analyst_sale_rows[k].label), shown(a.sale[k], analyst_sale_rows[k].key)});
    out += "\n  sale at the end of year " + std::to_string(p.holding_years) + ":\n" +
           render_table(sale, "    ");
    std::vector<table_row> metrics;
    for (std::size_t k = 0; k < analyst_metric_rows.size(); ++k) {
        const std::string_view key = analyst_metric_rows[k].key;
        if (key == "npv" || key == "irr") continue;  // with the measures below
        metrics.push_back({std::string(analyst_metric_rows[k].label), shown(a.metrics[k], key)});
    }
    return out + "\n  the deal (equity multiple " + (a.after_tax ? "after" : "before") +
           " tax):\n" + render_table(metrics, "    ");
}

}  // namespace

std::string pro_forma_text(const pro_forma& p, const scenario_input& scenario)
{
    std::vector<table_row> rows;
    std::string out = scenario.name.empty() ? "" : terminal_text(scenario.name) + "\n";
    out += "base case without shocks, sold after year " + std::to_string(p.holding_years);
    if (!scenario.currency.empty()) out += ", amounts in " + terminal_text(scenario.currency);
    out += "\n  initial_investment " + format_amount(p.projection.initial_investment) + "\n";
    if (p.analyst) {
        out += analyst_text(p);
    } else {
        rows.push_back(year_heading(p));
        add_library_rows(rows, p);
        out += render_table(rows, "  ");
    }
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

namespace {

std::string analyst_csv(const pro_forma& p)
{
    const analyst_pro_forma& a = *p.analyst;
    std::string out = "key,label,year,value\n";
    const auto line = [&](const analyst_row& row, const std::string& year, const figure& f) {
        out += std::string(row.key) + ",\"" + std::string(label_words(row)) + "\"," + year + "," +
               (f ? exact_number(*f) : "") + "\n";
    };
    for (int i = 0; i < p.holding_years; ++i)
        for (std::size_t k = 0; k < analyst_year_rows.size(); ++k)
            line(analyst_year_rows[k], std::to_string(i + 1), a.years[i][k]);
    for (std::size_t k = 0; k < analyst_sale_rows.size(); ++k)
        line(analyst_sale_rows[k], std::to_string(p.holding_years), a.sale[k]);
    for (std::size_t k = 0; k < analyst_metric_rows.size(); ++k)
        line(analyst_metric_rows[k], "", a.metrics[k]);
    return out;
}

}  // namespace

std::string pro_forma_csv(const pro_forma& p)
{
    if (p.analyst) return analyst_csv(p);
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
