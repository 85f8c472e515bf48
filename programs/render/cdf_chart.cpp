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

constexpr std::array<const char*, 8> colours{"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                             "#ff7f0e", "#17becf", "#8c564b", "#e377c2"};
// Every how many sorted positions a curve takes a point.
constexpr std::size_t point_step = 20;
// The key's sample line, and the gap to its label.
constexpr double key_line = 24.0, key_gap = 6.0, key_row = 18.0;

// Where the parts of the chart go at its width: the key of the runs beside
// the plot where there is room, else below it.
struct frame {
    double width, margin, plot_left, plot_right;
    bool key_beside;
    double key_label_width;
    double line_width() const { return width - 2 * margin; }
};

const share_ticks quarter_ticks{
    {0.0, "0%"}, {0.25, "25%"}, {0.5, "50%"}, {0.75, "75%"}, {1.0, "100%"}};

// The file's stem, and the measure where the runs have several.
std::string run_label(const scenario_run& run, bool with_measure)
{
    return with_measure ? run.stem + ", " + std::string(run.measure->name) : run.stem;
}

frame lay_out(double width, std::span<const scenario_run> runs, bool with_measure)
{
    const chart_sides sides = sides_of(width);
    const double margin = sides.margin;
    double widest = 0.0;
    for (const scenario_run& run : runs)
        widest = std::max(widest, text_width(run_label(run, with_measure), small_text_size));
    const double left = share_axis_left(quarter_ticks);
    if (width >= 600.0) {
        const double label = std::min(widest, width * 0.3);
        return {width, margin, left, width - margin - label - key_gap - key_line - 16.0,
                true,  label};
    }
    return {width, margin, left, sides.plot_right, false, width - 2 * margin - key_line - key_gap};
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

std::string value_axis_title(const std::vector<const scenario_run*>& runs)
{
    const bool rate = runs.front()->measure->is_rate();
    const std::string unit =
        rate ? "% per year"
             : (runs.front()->scenario->currency.empty() ? "currency units"
                                                         : runs.front()->scenario->currency);
    std::string titles;
    std::set<std::string_view> seen;
    for (const scenario_run* run : runs)
        if (seen.insert(run->measure->title).second)
            titles += (titles.empty() ? "" : ", ") + std::string(run->measure->title);
    return titles + " (" + unit + ")";
}

std::string curve_points(const scenario_run& run, const axis& x, const frame& f, double top,
                         double bottom)
{
    const axis y{0.0, 1.0};
    const auto& results = run.result.outputs.trial_results;
    std::string points;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (i % point_step != 0 && i + 1 != results.size()) continue;
        const double v = results[i];
        if (v == PROPSIM_NO_SOLUTION || !std::isfinite(v)) continue;
        const double share = static_cast<double>(i + 1) / PROPSIM_TRIAL_COUNT;
        points += (points.empty() ? "" : " ") +
                  coordinate(x.position(v, f.plot_left, f.plot_right)) + "," +
                  coordinate(y.position(share, bottom, top));
    }
    return points;
}

// One panel from `top` down; returns the baseline below it.
double draw_panel(svg_writer& svg, const frame& f, const std::vector<const scenario_run*>& runs,
                  double top, bool with_measure)
{
    const double plot_height = std::clamp(f.width * 0.42, 200.0, 300.0);
    const auto range = result_range(runs);
    if (!range) {
        return svg.paragraph(f.width / 2, top + plot_height / 2,
                             "No trial had a result: nothing to chart.", message_text_size,
                             f.line_width(), 20, "text-anchor=\"middle\"") +
               plot_height / 2;
    }
    const axis x = *range;
    const bool rate = runs.front()->measure->is_rate();

    // The threshold of each run: 0 for amounts, each distinct discount rate
    // for rates, labelled in rows above the plot.
    std::set<double> thresholds;
    for (const scenario_run* run : runs) thresholds.insert(run->summary.threshold);
    label_rows rows(f.width);
    struct threshold_mark {
        double x;
        std::string label;
        label_rows::place place;
    };
    std::vector<threshold_mark> marks;
    for (const double t : thresholds) {
        if (!(t >= x.low && t <= x.high)) continue;
        const double px = x.position(t, f.plot_left, f.plot_right);
        std::string label = rate ? "discount rate " + format_percent(t) : std::string("0");
        const label_rows::place place = rows.add(px, label, small_text_size);
        marks.push_back({px, std::move(label), place});
    }
    const double plot_top = top + 14.0 * rows.count() + 4.0;
    const double bottom = plot_top + plot_height;

    draw_share_axis(svg, quarter_ticks, f.plot_left, f.plot_right, plot_top, bottom,
                    "share of trials at or below");
    double below =
        draw_value_axis(svg, x, f.plot_left, f.plot_right, bottom, rate, value_axis_title(runs));
    for (const threshold_mark& m : marks) {
        svg.line(m.x, plot_top, m.x, bottom, "stroke=\"#7f8c8d\" stroke-width=\"1.5\"");
        svg.text(m.place.centre, plot_top - 6 - 14.0 * m.place.row, m.label,
                 "text-anchor=\"middle\" font-size=\"12\" fill=\"#7f8c8d\"");
    }

    const double key_left = f.key_beside ? f.plot_right + 16.0 : f.margin;
    double key_y = f.key_beside ? plot_top + 8 : below + 2;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const scenario_run& run = *runs[r];
        const std::string label = run_label(run, with_measure);
        svg.polyline(curve_points(run, x, f, plot_top, bottom), curve_style(r, 2.0),
                     label + ": mean " + format_measure_value(run.summary.mean, *run.measure) +
                         ", P50 " +
                         format_measure_value(run.summary.percentile<50>(), *run.measure));
        svg.line(key_left, key_y - 4, key_left + key_line, key_y - 4, curve_style(r, 3.0));
        svg.text(key_left + key_line + key_gap, key_y,
                 fitted_line(label, small_text_size, f.key_label_width), "font-size=\"12\"");
        key_y += key_row;
    }
    return std::max(below, key_y);
}

}  // namespace

std::string cdf_svg(std::span<const scenario_run> runs, double requested_width)
{
    const double width = chart_width(requested_width);
    std::vector<const scenario_run*> amounts, rates;
    std::set<std::string_view> measures;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        (runs[r].measure->is_rate() ? rates : amounts).push_back(&runs[r]);
        measures.insert(runs[r].measure->name);
    }
    const bool with_measure = measures.size() > 1;
    const frame f = lay_out(width, runs, with_measure);
    svg_writer svg(width);
    double top = svg.heading(f.margin, "Cumulative distribution of every run",
                             format_amount(PROPSIM_TRIAL_COUNT) + " trials a run, seed " +
                                 std::to_string(runs.front().seed) +
                                 "; trials without a result count at the bottom");
    for (const auto* panel : {&amounts, &rates})
        if (!panel->empty()) top = draw_panel(svg, f, *panel, top + 6, with_measure) + 16;
    return svg.finish(top - 8);
}

}  // namespace propsim_tools
