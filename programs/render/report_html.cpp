#include "report_html.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "cdf_chart.h"
#include "financing_json.h"
#include "number_format.h"
#include "pro_forma_report.h"
#include "projection_series.h"
#include "property_block.h"
#include "scenario_fields.h"
#include "summary_percentiles.h"
#include "summary_report.h"
#include "svg_chart.h"
#include "svg_document.h"
#include "tornado_chart.h"

namespace propsim_tools {

namespace {

// Screen and print alike; print_style adds the sheet's size and width. No
// row or chart is split across pages, and a table's heading repeats on
// each page the table runs to.
constexpr std::string_view style_sheet = R"(
body { font-family: sans-serif; font-size: 14px; color: #111; margin: 2em auto; max-width: 60em; padding: 0 1em; }
h1 { font-size: 1.6em; } h2 { font-size: 1.2em; margin-top: 1.6em; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border-bottom: 1px solid #ccc; padding: 0.2em 0.6em; text-align: right; vertical-align: top; }
th:first-child, td:first-child { text-align: left; }
td.text { text-align: left; }
td.label { text-align: left; white-space: nowrap; }
td.under { text-align: left; white-space: nowrap; padding-left: 1.6em; }
.scroll { overflow-x: auto; }
figure { margin: 1em 0; }
svg { max-width: 100%; height: auto; }
.warning { color: #7a4b00; }
.made { color: #555; }
tr, figure, svg { break-inside: avoid; page-break-inside: avoid; }
thead { display: table-header-group; }
)";

std::string millimetres(double mm)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4gmm", mm);
    return text;
}

// The sheet named, its margins, and the text as wide as the space between
// them: the charts scale down to it, and the wide tables' text is small
// enough for ten years of the pro forma.
std::string print_style(const paper_size& paper)
{
    return "@page { size: " + std::string(paper.css_name) +
           " portrait; margin: " + millimetres(paper.margin_mm) +
           "; }\n"
           "@media print {\n"
           "  body { margin: 0; padding: 0; max-width: none; width: " +
           millimetres(paper.width_mm - 2 * paper.margin_mm) +
           "; font-size: 10pt; }\n"
           "  .scroll { overflow: visible; }\n"
           "  table.wide { font-size: 7pt; }\n"
           "  table.wide th, table.wide td { padding: 0.2em 0.3em; }\n"
           "  h2, h3 { break-after: avoid; page-break-after: avoid; }\n"
           "}\n";
}

std::string escaped(std::string_view text) { return xml_escaped(text); }

std::string cell(std::string_view tag, const std::string& content, std::string_view cls = "")
{
    const std::string open =
        cls.empty() ? std::string(tag) : std::string(tag) + " class=\"" + std::string(cls) + "\"";
    return "<" + open + ">" + content + "</" + std::string(tag) + ">";
}

// The charts are standalone documents; inline they go without the XML
// declaration.
std::string inline_svg(const std::string& svg, std::string_view caption)
{
    const std::size_t start = svg.find("<svg");
    return "<figure>" + svg.substr(start == std::string::npos ? 0 : start) + "<figcaption>" +
           escaped(caption) + "</figcaption></figure>\n";
}

// A value as the file writes it: numbers exactly, series as their count and
// first values, rules and texts as written.
std::string written_value(const nlohmann::json& value)
{
    if (value.is_string()) return escaped(value.get<std::string>());
    if (value.is_number()) return exact_number(value.get<double>());
    if (value.is_array() && value.size() > 4)
        return escaped(value.size() > 0
                           ? std::to_string(value.size()) + " years: " + value[0].dump() + ", " +
                                 value[1].dump() + ", " + value[2].dump() + ", ..."
                           : "");
    return escaped(value.dump());
}

std::string_view member_meaning(std::span<const block_member> members, std::string_view name)
{
    for (const block_member& m : members)
        if (m.name == name) return m.meaning;
    return "";
}

std::span<const block_member> block_members(std::string_view block)
{
    if (block == "property") return property_members;
    if (block == "loan") return loan_members;
    if (block == "depreciation") return depreciation_members;
    return {};
}

// The file's inputs in its own order, a block's members each on a row of
// their own, with the unit or meaning the field table gives.
std::string inputs_table(const nlohmann::json& file)
{
    std::string out =
        "<table><thead><tr><th>input</th><th>value</th><th>unit</th></tr></thead><tbody>\n";
    const auto row = [&](const std::string& name, const nlohmann::json& value,
                         std::string_view unit) {
        out += "<tr>" + cell("td", escaped(name)) + cell("td", written_value(value), "text") +
               cell("td", escaped(unit), "text") + "</tr>\n";
    };
    for (const auto& [name, value] : file.items()) {
        if (name == "name" || name == "description") continue;  // the heading shows them
        const std::span<const block_member> members = block_members(name);
        if (value.is_object() && !members.empty()) {
            for (const auto& [member, inner] : value.items()) {
                std::string path = name;
                path += '.';
                path += member;
                row(path, inner, member_meaning(members, member));
            }
            continue;
        }
        const scenario_field* field = find_scenario_field(name);
        row(name, value, field ? field_unit_text(*field) : "");
    }
    return out + "</tbody></table>\n";
}

std::string summary_table(const scenario_run& run)
{
    const run_summary& s = run.summary;
    const measure_info& m = *run.measure;
    std::string head = "<tr><th>measure</th><th>mean</th><th>standard error</th>";
    std::string body = "<tr>" + cell("td", escaped(m.title)) +
                       cell("td", format_measure_value(s.mean, m)) +
                       cell("td", format_measure_value(s.standard_error, m));
    for (std::size_t i = 0; i < summary_percentiles.size(); ++i) {
        head += "<th>P" + std::to_string(summary_percentiles[i]) + "</th>";
        body += cell("td", format_measure_value(s.percentiles[i], m));
    }
    head += cell("th", escaped(poor_outcome_label(run))) + "<th>trials without a result</th></tr>";
    body += cell("td", s.share_below ? format_percent(*s.share_below, 1) : "n/a") +
            cell("td", format_amount(s.trials_without_result)) + "</tr>";
    return "<div class=\"scroll\"><table class=\"wide\"><thead>" + head + "</thead><tbody>" + body +
           "</tbody></table></div>\n<p>" + escaped(rate_precision_note()) + "</p>\n";
}

// A printed page holds ten years of the pro forma beside its labels: a
// longer hold is set as a table for each ten years.
constexpr int years_per_table = 10;

// Years first to last, from 1.
struct year_span {
    int first, last;
};

std::vector<year_span> year_spans(int holding_years)
{
    std::vector<year_span> spans;
    for (int first = 1; first <= holding_years; first += years_per_table)
        spans.push_back({first, std::min(holding_years, first + years_per_table - 1)});
    return spans;
}

std::string year_heading(const pro_forma& p, year_span years)
{
    std::string out = "<thead><tr><th>year</th>";
    for (int y = years.first; y <= years.last; ++y)
        out += cell("th", std::to_string(y) + (y == p.holding_years ? " (sale)" : ""));
    return out + "</tr></thead>";
}

// A row's words, set under the row above where the label is indented.
std::string row_label(const analyst_row& row)
{
    const std::string_view words = label_words(row);
    return cell("td", escaped(words), words.size() == row.label.size() ? "label" : "under");
}

template <std::size_t N>
std::string label_value_table(const std::array<analyst_row, N>& rows,
                              const std::array<figure, N>& figures)
{
    std::string out = "<table><tbody>\n";
    for (std::size_t k = 0; k < N; ++k) {
        if (rows[k].key == "npv" || rows[k].key == "irr") continue;  // with the measures below
        out += "<tr>" + row_label(rows[k]) +
               cell("td", analyst_figure_text(figures[k], rows[k].key)) + "</tr>\n";
    }
    return out + "</tbody></table>\n";
}

std::string pro_forma_tables(const pro_forma& p)
{
    std::string out = "<p>Base case without shocks, sold after year " +
                      std::to_string(p.holding_years) + "; initial investment " +
                      format_amount(p.projection.initial_investment) + ".</p>\n";
    for (const year_span years : year_spans(p.holding_years)) {
        out +=
            "<div class=\"scroll\"><table class=\"wide\">" + year_heading(p, years) + "<tbody>\n";
        if (p.analyst) {
            for (std::size_t k = 0; k < analyst_year_rows.size(); ++k) {
                out += "<tr>" + row_label(analyst_year_rows[k]);
                for (int i = years.first - 1; i < years.last; ++i)
                    out += cell("td", analyst_figure_text(p.analyst->years[i][k],
                                                          analyst_year_rows[k].key));
                out += "</tr>\n";
            }
        } else {
            for (const projection_series& s : projection_series_list) {
                out += "<tr>" + cell("td", escaped(s.name), s.at_sale ? "under" : "label");
                for (int i = years.first - 1; i < years.last; ++i)
                    out += cell("td", format_amount((p.projection.*s.member)[i]));
                out += "</tr>\n";
            }
        }
        out += "</tbody></table></div>\n";
    }
    if (p.analyst) {
        const analyst_pro_forma& a = *p.analyst;
        out += "<h3>Sale at the end of year " + std::to_string(p.holding_years) + "</h3>\n" +
               label_value_table(analyst_sale_rows, a.sale) + "<h3>The deal (" +
               (a.after_tax ? "after" : "before") + " tax)</h3>\n" +
               label_value_table(analyst_metric_rows, a.metrics);
    }
    out += "<p>" + escaped(p.npv_measure->title) + " at " + format_percent(p.discount_rate) + ": " +
           format_measure_value(p.npv, *p.npv_measure) + "; " + escaped(p.irr_measure->title) +
           ": " + format_measure_value(p.irr, *p.irr_measure) + ".</p>\n";
    return out;
}

std::string warnings_list(const std::vector<plausibility_warning>& warnings)
{
    if (warnings.empty()) return "<p>None.</p>\n";
    std::string out = "<ul>\n";
    for (const plausibility_warning& w : warnings)
        out += "<li class=\"warning\">" + escaped(w.field) + ": " + escaped(w.message) + "</li>\n";
    return out + "</ul>\n";
}

}  // namespace

const paper_size* find_paper(std::string_view name)
{
    for (const paper_size& p : paper_sizes)
        if (p.name == name) return &p;
    return nullptr;
}

std::string unknown_paper_message(std::string_view name)
{
    std::string names;
    for (std::size_t i = 0; i < paper_sizes.size(); ++i)
        names += std::string(i == 0                        ? ""
                             : i + 1 == paper_sizes.size() ? " or "
                                                           : ", ") +
                 std::string(paper_sizes[i].name);
    return "expected " + names + ", found '" + std::string(name) + "'";
}

std::string report_html(const report_parts& parts)
{
    const scenario_input& scenario = parts.scenario;
    const std::string title = scenario.name.empty() ? parts.run.stem : scenario.name;
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
           std::string(report_content_security_policy) + "\">\n";
    out += "<title>" + escaped(title) + "</title>\n<style>" + std::string(style_sheet) +
           print_style(parts.paper) + "</style>\n</head>\n<body>\n";
    out += "<h1>" + escaped(title) + "</h1>\n";
    if (!scenario.description.empty()) out += "<p>" + escaped(scenario.description) + "</p>\n";
    std::string heading = summary_heading(parts.run.seed);
    while (!heading.empty() && heading.back() == '\n') heading.pop_back();
    out += "<p class=\"made\">" + escaped(heading) + "; made " + escaped(parts.date) +
           (scenario.currency.empty() ? "" : "; amounts in " + escaped(scenario.currency)) +
           "</p>\n";
    out += "<h2>Inputs</h2>\n" + inputs_table(parts.file);
    out += "<h2>Warnings</h2>\n" + warnings_list(parts.warnings);
    out += "<h2>Summary</h2>\n" + summary_table(parts.run);
    out += inline_svg(histogram_svg(parts.run), "Distribution of the trials' results");
    out += inline_svg(cdf_svg({&parts.run, 1}), "Share of trials at or below each result");
    out += "<h2>Pro forma</h2>\n" + pro_forma_tables(parts.base_case);
    out += "<h2>Sensitivity</h2>\n";
    out += inline_svg(
        tornado_svg(parts.sensitivity, scenario),
        "Mean with each input moved down and up, seed " + std::to_string(parts.sensitivity.seed));
    return out + "</body>\n</html>\n";
}

}  // namespace propsim_tools
