#include "report_workbooks.h"

#include "pro_forma_report.h"
#include "projection_series.h"
#include "sensitivity_report.h"
#include "workbook.h"

namespace propsim_tools {
namespace {

using sheet_row = std::vector<workbook_cell>;

cell_style style_of(figure_kind kind)
{
    switch (kind) {
    case figure_kind::rate: return cell_style::percent;
    case figure_kind::ratio: return cell_style::ratio;
    case figure_kind::amount: break;
    }
    return cell_style::amount;
}

cell_style measure_style(const measure_info& m)
{
    return m.is_rate() ? cell_style::percent : cell_style::amount;
}

workbook_cell figure_cell(const figure& f, cell_style style)
{
    return f ? number_cell(*f, style) : workbook_cell{std::monostate{}, style};
}

sheet_row labelled(std::string_view label, const figure& f, cell_style style)
{
    return {text_cell(std::string(label)), figure_cell(f, style)};
}

sheet_row year_heading(const pro_forma& p)
{
    sheet_row heading{text_cell("year", cell_style::heading)};
    for (int y = 1; y <= p.holding_years; ++y)
        heading.push_back(number_cell(y, cell_style::heading));
    return heading;
}

void add_analyst_rows(std::vector<sheet_row>& rows, const pro_forma& p)
{
    const analyst_pro_forma& a = *p.analyst;
    for (std::size_t k = 0; k < analyst_year_rows.size(); ++k) {
        const cell_style style = style_of(analyst_figure_kind(analyst_year_rows[k].key));
        sheet_row row{text_cell(std::string(analyst_year_rows[k].label))};
        for (int i = 0; i < p.holding_years; ++i) row.push_back(figure_cell(a.years[i][k], style));
        rows.push_back(std::move(row));
    }
    rows.push_back({});
    rows.push_back({text_cell("sale at the end of year " + std::to_string(p.holding_years),
                              cell_style::heading)});
    for (std::size_t k = 0; k < analyst_sale_rows.size(); ++k)
        rows.push_back(labelled(analyst_sale_rows[k].label, a.sale[k], cell_style::amount));
    rows.push_back({});
    rows.push_back({text_cell("the deal", cell_style::heading)});
    for (std::size_t k = 0; k < analyst_metric_rows.size(); ++k) {
        const std::string_view key = analyst_metric_rows[k].key;
        rows.push_back(labelled(analyst_metric_rows[k].label, a.metrics[k],
                                style_of(analyst_figure_kind(key))));
    }
}

void add_library_rows(std::vector<sheet_row>& rows, const pro_forma& p)
{
    rows.push_back(
        labelled("initial_investment", p.projection.initial_investment, cell_style::amount));
    for (const projection_series& s : projection_series_list) {
        sheet_row row{text_cell(std::string(s.name))};
        for (int i = 0; i < p.holding_years; ++i)
            row.push_back(number_cell((p.projection.*s.member)[i], cell_style::amount));
        rows.push_back(std::move(row));
    }
}

// The moved value of an input: its number, or a series' factor.
workbook_cell moved_value(const moved_input& input, bool high, double change)
{
    if (input.is_series) return text_cell(series_factor_text(high, change));
    return number_cell((high ? input.high_value : input.low_value).front());
}

sheet_row sensitivity_row(workbook_cell name, workbook_cell low, workbook_cell high,
                          const outcome_figures& l, const outcome_figures& h, const figure& swing,
                          cell_style style)
{
    return {std::move(name),
            std::move(low),
            std::move(high),
            figure_cell(l.mean, style),
            figure_cell(h.mean, style),
            figure_cell(swing, style),
            figure_cell(l.p5, style),
            figure_cell(h.p5, style),
            figure_cell(l.p95, style),
            figure_cell(h.p95, style),
            figure_cell(l.share_below, cell_style::percent),
            figure_cell(h.share_below, cell_style::percent)};
}

}  // namespace

std::string sensitivity_workbook(const sensitivity_result& r)
{
    const cell_style style = measure_style(*r.measure);
    sheet_row heading;
    for (const char* name :
         {"input", "low value", "high value", "low mean", "high mean", "swing", "low P5", "high P5",
          "low P95", "high P95", "low share below", "high share below"})
        heading.push_back(text_cell(name, cell_style::heading));
    workbook_sheet sheet{"sensitivity", {std::move(heading)}, 1, 1, 40};
    sheet.rows.push_back(
        sensitivity_row(text_cell("base"), {}, {}, r.base, r.base, std::nullopt, style));
    for (const moved_input& input : r.inputs)
        sheet.rows.push_back(sensitivity_row(
            text_cell(input.field), moved_value(input, false, r.change),
            moved_value(input, true, r.change), input.low, input.high, input.swing(), style));
    sheet.rows.push_back({});
    sheet.rows.push_back({text_cell(std::string(r.measure->title), cell_style::heading)});
    sheet.rows.push_back(labelled("threshold", r.threshold, style));
    sheet.rows.push_back(labelled("seed", r.seed, cell_style::plain));
    sheet.rows.push_back(labelled("change", r.change, cell_style::percent));
    if (r.points) sheet.rows.push_back(labelled("points", *r.points, cell_style::percent));
    return workbook_bytes({sheet});
}

std::string pro_forma_workbook(const pro_forma& p)
{
    workbook_sheet sheet{"pro forma", {year_heading(p)}, 1, 1, 48};
    if (p.analyst) add_analyst_rows(sheet.rows, p);
    else add_library_rows(sheet.rows, p);
    sheet.rows.push_back({});
    sheet.rows.push_back({text_cell("measures", cell_style::heading)});
    sheet.rows.push_back(labelled("discount rate", p.discount_rate, cell_style::percent));
    sheet.rows.push_back(labelled(p.npv_measure->title, p.npv, measure_style(*p.npv_measure)));
    sheet.rows.push_back(labelled(p.irr_measure->title, p.irr, measure_style(*p.irr_measure)));
    sheet.rows.push_back(labelled(p.measure->title, p.value, measure_style(*p.measure)));
    return workbook_bytes({sheet});
}

}  // namespace propsim_tools
