#include "report_workbooks.h"

#include "pro_forma_report.h"
#include "projection_series.h"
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

}  // namespace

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
