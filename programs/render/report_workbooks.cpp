#include "report_workbooks.h"

#include <algorithm>

#include "pro_forma_report.h"
#include "projection_series.h"
#include "propsim.h"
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

sheet_row year_heading_cells(const pro_forma& p)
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

sheet_row heading_row(std::vector<std::string> names)
{
    sheet_row row;
    for (std::string& name : names) row.push_back(text_cell(std::move(name), cell_style::heading));
    return row;
}

workbook_sheet summary_sheet(std::span<const scenario_run> runs)
{
    std::vector<std::string> names{"file", "name", "measure",       "holding years",
                                   "seed", "mean", "standard error"};
    for (const int p : summary_percentiles) names.push_back("P" + std::to_string(p));
    for (const char* name :
         {"threshold", "share below threshold", "trials with result", "trials without result"})
        names.emplace_back(name);
    workbook_sheet sheet{"summary", {heading_row(std::move(names))}, 1, 1, 32};
    for (const scenario_run& run : runs) {
        const run_summary& s = run.summary;
        const cell_style style = measure_style(*run.measure);
        sheet_row row{text_cell(run.file),
                      text_cell(run.scenario->name),
                      text_cell(std::string(run.measure->name)),
                      number_cell(run.holding_years),
                      number_cell(run.seed),
                      figure_cell(s.mean, style),
                      figure_cell(s.standard_error, style)};
        for (const figure& p : s.percentiles) row.push_back(figure_cell(p, style));
        row.push_back(number_cell(s.threshold, style));
        row.push_back(figure_cell(s.share_below, cell_style::percent));
        row.push_back(number_cell(s.trials_with_result));
        row.push_back(number_cell(s.trials_without_result));
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

workbook_sheet trials_sheet(std::span<const scenario_run> runs)
{
    std::vector<std::string> names{"position"};
    for (std::size_t i = 0; i < runs.size(); ++i)
        names.push_back("run " + std::to_string(i + 1) + ": " + runs[i].file + " " +
                        std::string(runs[i].measure->name));
    workbook_sheet sheet{"trials", {heading_row(std::move(names))}, 1, 1, 10};
    std::size_t trials = 0;
    for (const scenario_run& run : runs)
        trials = std::max(trials, run.result.outputs.trial_results.size());
    for (std::size_t t = 0; t < trials; ++t) {
        sheet_row row{number_cell(static_cast<double>(t + 1))};
        for (const scenario_run& run : runs) {
            const std::vector<double>& results = run.result.outputs.trial_results;
            const bool has = t < results.size() && results[t] != PROPSIM_NO_SOLUTION;
            row.push_back(has ? number_cell(results[t], measure_style(*run.measure))
                              : workbook_cell{});
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

}  // namespace

std::string runs_workbook(std::span<const scenario_run> runs)
{
    return workbook_bytes({summary_sheet(runs), trials_sheet(runs)});
}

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
    workbook_sheet sheet{"pro forma", {year_heading_cells(p)}, 1, 1, 48};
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
