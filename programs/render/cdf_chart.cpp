#include "cdf_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "number_format.h"
#include "svg_document.h"

namespace propsim_tools {
namespace {

constexpr double width = 900.0, panel_height = 420.0, header = 60.0;
constexpr double plot_left = 90.0, plot_right = width - 270.0;
constexpr double panel_top = 30.0, panel_bottom = panel_height - 90.0;
constexpr std::array<const char*, 8> colours{"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                             "#ff7f0e", "#17becf", "#8c564b", "#e377c2"};
// Every how many sorted positions a curve takes a point.
constexpr std::size_t point_step = 20;

// The file's stem, and the measure where the runs have several.
std::string run_label(const scenario_run& run, bool with_measure)
{
    return with_measure ? run.stem + ", " + std::string(run.measure->name) : run.stem;
}

// A colour per run of a panel, dashed once the colours have all been used.
std::string curve_style(std::size_t index, double stroke_width)
{
    std::string style = std::string("stroke=\"") + colours[index % colours.size()] +
                        "\" stroke-width=\"" + coordinate(stroke_width) + "\"";
    if (index >= colours.size()) style += " stroke-dasharray=\"6 3\"";
    return style;
}

// The range of the finite results of the runs; none when there is none.
std::optional<axis> result_range(const std::vector<const scenario_run*>& runs)
{
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const scenario_run* run : runs)
        for (const double r : run->result.outputs.trial_results)
            if (r != PROPSIM_NO_SOLUTION && std::isfinite(r)) {
                low = std::min(low, r);
                high = std::max(high, r);
            }
    if (!(low <= high)) return std::nullopt;
    if (high == low) {
        const double half =
            std::max(std::fabs(low) * 0.05, runs.front()->measure->is_rate() ? 0.01 : 1.0);
        return axis{low - half, high + half};
    }
    return axis{low, high};
}

void draw_panel(svg_writer& svg, const std::vector<const scenario_run*>& runs, double top,
                bool with_measure)
{
    const bool rate = runs.front()->measure->is_rate();
    const double bottom = top + panel_bottom;
    const double plot_top = top + panel_top;
    const auto range = result_range(runs);
    if (!range) {
        svg.text(width / 2, (plot_top + bottom) / 2, "No trial had a result: nothing to chart.",
                 "text-anchor=\"middle\" font-size=\"16\"");
        return;
    }
    const axis x = *range;
    const axis y{0.0, 1.0};

    // The share axis, 0 to 100%.
    svg.line(plot_left, plot_top, plot_left, bottom, "stroke=\"#333\"");
    for (int k = 0; k <= 4; ++k) {
        const double py = y.position(k * 0.25, bottom, plot_top);
        svg.line(plot_left - 6, py, plot_left, py, "stroke=\"#333\"");
        svg.line(plot_left, py, plot_right, py, "stroke=\"#ddd\"");
        svg.text(plot_left - 10, py + 4, std::to_string(k * 25) + "%", "text-anchor=\"end\"");
    }
    const std::string mid = coordinate((plot_top + bottom) / 2);
    svg.out +=
        "<text x=\"24\" y=\"" + mid + "\" transform=\"rotate(-90 24 " + mid +
        ")\" text-anchor=\"middle\" font-weight=\"bold\">share of trials at or below</text>\n";
    const std::string unit =
        rate ? "% per year"
             : (runs.front()->scenario->currency.empty() ? "currency units"
                                                         : runs.front()->scenario->currency);
    std::string titles;
    std::set<std::string_view> seen;
    for (const scenario_run* run : runs)
        if (seen.insert(run->measure->title).second)
            titles += (titles.empty() ? "" : ", ") + std::string(run->measure->title);
    draw_value_axis(svg, x, plot_left, plot_right, bottom, rate, titles + " (" + unit + ")");

    // The threshold of each run: 0 for amounts, each distinct discount rate for rates.
    std::set<double> thresholds;
    for (const scenario_run* run : runs) thresholds.insert(run->summary.threshold);
    int row = 0;
    for (const double t : thresholds) {
        if (!(t >= x.low && t <= x.high)) continue;
        const double px = x.position(t, plot_left, plot_right);
        svg.line(px, plot_top, px, bottom, "stroke=\"#7f8c8d\" stroke-width=\"1.5\"");
        svg.text(px, plot_top - 6 - 14.0 * row++,
                 rate ? "discount rate " + format_percent(t) : std::string("0"),
                 "text-anchor=\"middle\" font-size=\"12\" fill=\"#7f8c8d\"");
    }

    for (std::size_t r = 0; r < runs.size(); ++r) {
        const scenario_run& run = *runs[r];
        const auto& results = run.result.outputs.trial_results;
        std::string points;
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (i % point_step != 0 && i + 1 != results.size()) continue;
            const double v = results[i];
            if (v == PROPSIM_NO_SOLUTION || !std::isfinite(v)) continue;
            const double share = static_cast<double>(i + 1) / PROPSIM_TRIAL_COUNT;
            points += (points.empty() ? "" : " ") +
                      coordinate(x.position(v, plot_left, plot_right)) + "," +
                      coordinate(y.position(share, bottom, plot_top));
        }
        const std::string label = run_label(run, with_measure);
        svg.polyline(points, curve_style(r, 2.0),
                     label + ": mean " + format_measure_value(run.summary.mean, *run.measure) +
                         ", P50 " +
                         format_measure_value(run.summary.percentile<50>(), *run.measure));
        const double key_y = plot_top + 8 + 18.0 * static_cast<double>(r);
        svg.line(plot_right + 16, key_y - 4, plot_right + 40, key_y - 4, curve_style(r, 3.0));
        svg.text(plot_right + 46, key_y, label, "font-size=\"12\"");
    }
}

}  // namespace

std::string cdf_svg(std::span<const scenario_run> runs)
{
    std::vector<const scenario_run*> amounts, rates;
    std::set<std::string_view> measures;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        (runs[r].measure->is_rate() ? rates : amounts).push_back(&runs[r]);
        measures.insert(runs[r].measure->name);
    }
    const bool with_measure = measures.size() > 1;
    const int panels = (amounts.empty() ? 0 : 1) + (rates.empty() ? 0 : 1);
    svg_writer svg(width, header + panel_height * panels);
    svg.text(plot_left, 28, "Cumulative distribution of every run",
             "font-size=\"17\" font-weight=\"bold\"");
    svg.text(plot_left, 48,
             format_amount(PROPSIM_TRIAL_COUNT) + " trials a run, seed " +
                 std::to_string(runs.front().seed) +
                 "; trials without a result count at the bottom",
             "fill=\"#444\"");
    double top = header;
    if (!amounts.empty()) {
        draw_panel(svg, amounts, top, with_measure);
        top += panel_height;
    }
    if (!rates.empty()) draw_panel(svg, rates, top, with_measure);
    return svg.finish();
}

}  // namespace propsim_tools
