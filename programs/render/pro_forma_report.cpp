#include "pro_forma_report.h"

#include "number_format.h"
#include "projection_series.h"
#include "terminal_text.h"
#include "text_table.h"

namespace propsim_tools {

figure_kind analyst_figure_kind(std::string_view key)
{
    if (key == "dscr" || key == "dscr_min" || key == "equity_multiple") return figure_kind::ratio;
    if (key == "going_in_cap_rate" || key == "cash_on_cash" || key == "irr")
        return figure_kind::rate;
    return figure_kind::amount;
}

std::string analyst_figure_text(const figure& f, std::string_view key)
{
    if (!f) return "n/a";
    switch (analyst_figure_kind(key)) {
    case figure_kind::ratio: return format_ratio(*f);
    case figure_kind::rate: return format_percent(*f);
    case figure_kind::amount: break;
    }
    return format_amount(*f);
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
            row.push_back(analyst_figure_text(a.years[i][k], analyst_year_rows[k].key));
        rows.push_back(std::move(row));
    }
    std::string out = render_table(rows, "  ");
    std::vector<table_row> sale;
    for (std::size_t k = 0; k < analyst_sale_rows.size(); ++k)
        sale.push_back({std::string(analyst_sale_rows[k].label),
                        analyst_figure_text(a.sale[k], analyst_sale_rows[k].key)});
    out += "\n  sale at the end of year " + std::to_string(p.holding_years) + ":\n" +
           render_table(sale, "    ");
    std::vector<table_row> metrics;
    for (std::size_t k = 0; k < analyst_metric_rows.size(); ++k) {
        const std::string_view key = analyst_metric_rows[k].key;
        if (key == "npv" || key == "irr") continue;  // with the measures below
        metrics.push_back(
            {std::string(analyst_metric_rows[k].label), analyst_figure_text(a.metrics[k], key)});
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
