#include "svg_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "number_format.h"
#include "svg_document.h"

namespace propsim_tools {
namespace {

// Where the parts of a histogram go at its width. Its rows from the top
// take the height their text needs there.
struct frame {
    double width, margin, plot_left, plot_right;
    double plot_top = 0.0, plot_bottom = 0.0;
    double line_width() const { return width - 2 * margin; }
};

struct bin_layout {
    axis x;
    double bin_width;  // in result units; zero when every result is the same
};

// The x range covers every bin whole; when all results are one value, a
// small range around it.
bin_layout lay_out_bins(const scenario_run& run)
{
    const simulation_outputs& o = run.result.outputs;
    const double v = o.bin_centres[1] - o.bin_centres[0];
    if (v > 0.0) return {{o.bin_centres.front() - v / 2, o.bin_centres.back() + v / 2}, v};
    const double centre = o.bin_centres.front();
    const double half = std::max(std::fabs(centre) * 0.05, run.measure->is_rate() ? 0.01 : 1.0);
    return {{centre - half, centre + half}, 0.0};
}

std::string unit_label(const scenario_run& run)
{
    if (run.measure->is_rate()) return "% per year";
    return run.scenario->currency.empty() ? "currency units" : run.scenario->currency;
}

// The share axis's range, in percent of the trials, and its labelled ticks.
std::pair<axis, share_ticks> share_scale(const scenario_run& run)
{
    double tallest = 0.0;
    for (const double share : run.result.outputs.bin_shares)
        tallest = std::max(tallest, share * 100.0);
    const double y_spacing = tick_spacing(tallest > 0.0 ? tallest * 1.1 : 1.0);
    const axis y{0.0,
                 std::min(std::max(std::ceil(tallest * 1.05 / y_spacing), 1.0) * y_spacing, 100.0)};
    const double spacing = tick_spacing(y.high);
    share_ticks ticks;
    for (double i = 0.0; i * spacing <= y.high * (1 + 1e-9) && i < 20; i += 1.0)
        ticks.emplace_back(i * spacing / y.high,
                           format_tick(i * spacing / 100.0, spacing / 100.0, 0.0, true));
    return {y, ticks};
}

void draw_bars(svg_writer& svg, const frame& f, const scenario_run& run, const bin_layout& bins,
               const axis& y)
{
    const simulation_outputs& o = run.result.outputs;
    const double drawn_width =
        bins.bin_width > 0.0 ? bins.bin_width : (bins.x.high - bins.x.low) / PROPSIM_BIN_COUNT;
    for (std::size_t k = 0; k < o.bin_shares.size(); ++k) {
        if (!(o.bin_shares[k] > 0.0)) continue;
        const double left =
            bins.x.position(o.bin_centres[k] - drawn_width / 2, f.plot_left, f.plot_right);
        const double right =
            bins.x.position(o.bin_centres[k] + drawn_width / 2, f.plot_left, f.plot_right);
        const double top = y.position(o.bin_shares[k] * 100.0, f.plot_bottom, f.plot_top);
        const std::string share = format_percent(o.bin_shares[k], 2) + " of the trials";
        const auto value = [&](double v) { return format_measure_value(v, *run.measure); };
        // Narrow bars keep a gap between them only where there is room.
        const double gap = right - left > 4.0 ? 1.0 : 0.0;
        svg.rect(
            left, top, std::max(right - left - gap, 1.0), f.plot_bottom - top, "fill=\"#4a7ab5\"",
            bins.bin_width > 0.0 ? "from " + value(o.bin_centres[k] - bins.bin_width / 2) + " to " +
                                       value(o.bin_centres[k] + bins.bin_width / 2) + ": " + share
                                 : "all at " + value(o.bin_centres[k]) + ": " + share);
    }
}

struct marker {
    std::string label;  // above the plot
    std::optional<double> value;
    const char* colour;
    const char* dashes;  // stroke-dasharray, or empty for a solid line
    std::string legend;  // what the legend calls it
    bool clamped;        // drawn at the plot's edge when outside it, else not drawn
};

// A marker with its line's position and its label's place.
struct placed_marker {
    const marker* m;
    double x;
    label_rows::place label;
};

std::array<marker, 5> markers_of(const scenario_run& run)
{
    const run_summary& s = run.summary;
    const bool rate = run.measure->is_rate();
    const std::string threshold_name =
        rate ? "the discount rate (" + format_measure_value(s.threshold, *run.measure) + ")"
             : "the line at 0";
    const auto labelled = [&](const char* name, const std::optional<double>& v) {
        return std::string(name) + " " + format_measure_value(v, *run.measure);
    };
    return {{
        {rate ? labelled("discount rate", s.threshold) : "0", s.threshold, "#7f8c8d", "",
         threshold_name, false},
        {labelled("P5", s.percentile<5>()), s.percentile<5>(), "#c0392b", "6 4", "P5", true},
        {labelled("P95", s.percentile<95>()), s.percentile<95>(), "#c0392b", "6 4", "P95", true},
        {labelled("P50", s.percentile<50>()), s.percentile<50>(), "#1e8449", "2 3", "median (P50)",
         true},
        {labelled("mean", s.mean), s.mean, "#111111", "", "mean", true},
    }};
}

// The markers that fall on the chart, each label in the lowest row where it
// runs into no other.
std::vector<placed_marker> place_markers(const std::array<marker, 5>& markers, const frame& f,
                                         const axis& x, label_rows& rows)
{
    std::vector<placed_marker> placed;
    for (const marker& m : markers) {
        if (!m.value || !std::isfinite(*m.value)) continue;
        if (!m.clamped && !(*m.value >= x.low && *m.value <= x.high)) continue;
        const double px =
            std::clamp(x.position(*m.value, f.plot_left, f.plot_right), f.plot_left, f.plot_right);
        placed.push_back({&m, px, rows.add(px, m.label, small_text_size)});
    }
    return placed;
}

void draw_markers(svg_writer& svg, const frame& f, const std::vector<placed_marker>& placed)
{
    for (const placed_marker& p : placed) {
        const std::string colour = std::string("\"") + p.m->colour + "\"";
        svg.line(
            p.x, f.plot_top, p.x, f.plot_bottom,
            "stroke=" + colour + " stroke-width=\"2\"" +
                (*p.m->dashes ? std::string(" stroke-dasharray=\"") + p.m->dashes + "\"" : ""));
        svg.text(p.label.centre, f.plot_top - 8 - 16.0 * p.label.row, p.m->label,
                 "text-anchor=\"middle\" font-size=\"12\" fill=" + colour);
    }
}

// "Bars: the 24 bins of the results; lines: mean, P5 and P95." naming only
// what the chart shows.
std::string legend(bool bars, const std::vector<placed_marker>& placed)
{
    std::string text =
        bars ? "Bars: the " + std::to_string(PROPSIM_BIN_COUNT) + " bins of the results" : "";
    if (!placed.empty()) {
        std::string list;
        for (std::size_t k = 0; k < placed.size(); ++k)
            list += (k == 0 ? "" : k + 1 == placed.size() ? " and " : ", ") + placed[k].m->legend;
        text += (text.empty() ? "Lines: " : "; lines: ") + list;
    }
    return text.empty() ? text : text + ".";
}

std::string caption(const scenario_run& run)
{
    const run_summary& s = run.summary;
    std::string text = "Failure share " +
                       format_percent(double(s.trials_without_result) / PROPSIM_TRIAL_COUNT, 2) +
                       " (" + format_amount(s.trials_without_result) + " of " +
                       format_amount(PROPSIM_TRIAL_COUNT) + " trials without a result)";
    if (s.share_below)
        text += "; " + format_percent(*s.share_below, 1) + " of results below " +
                format_measure_value(s.threshold, *run.measure);
    return text + ".";
}

}  // namespace

std::string histogram_svg(const scenario_run& run, double requested_width)
{
    const double width = chart_width(requested_width);
    const bin_layout bins = lay_out_bins(run);
    const auto [y, ticks] = share_scale(run);
    const chart_sides sides = sides_of(width);
    frame f{width, sides.margin, share_axis_left(ticks), sides.plot_right};

    svg_writer svg(width);
    double top = svg.heading(f.margin, run.scenario->name.empty() ? run.stem : run.scenario->name,
                             std::string(run.measure->title) + ", sold after year " +
                                 std::to_string(run.holding_years) + ", " +
                                 format_amount(PROPSIM_TRIAL_COUNT) + " trials, seed " +
                                 std::to_string(run.seed));

    const bool charted = run.summary.trials_with_result > 0 && std::isfinite(bins.x.low) &&
                         std::isfinite(bins.x.high);
    const std::array<marker, 5> markers = markers_of(run);
    label_rows rows(width);
    const std::vector<placed_marker> placed =
        charted ? place_markers(markers, f, bins.x, rows) : std::vector<placed_marker>{};
    f.plot_top = top - 4 + 16.0 * rows.count();
    f.plot_bottom = f.plot_top + std::clamp(width * 0.45, 220.0, 320.0);

    double bottom = f.plot_bottom + 20;
    if (!charted) {
        svg.paragraph(width / 2, (f.plot_top + f.plot_bottom) / 2,
                      run.summary.trials_with_result == 0
                          ? "No trial had a result: nothing to chart."
                          : "The results are not finite numbers: nothing to chart.",
                      message_text_size, f.line_width(), 20, "text-anchor=\"middle\"");
    } else {
        draw_share_axis(svg, ticks, f.plot_left, f.plot_right, f.plot_top, f.plot_bottom,
                        "share of trials (% of " + format_amount(PROPSIM_TRIAL_COUNT) + ")");
        draw_bars(svg, f, run, bins, y);
        bottom = draw_value_axis(svg, bins.x, f.plot_left, f.plot_right, f.plot_bottom,
                                 run.measure->is_rate(),
                                 std::string(run.measure->title) + " (" + unit_label(run) + ")");
        draw_markers(svg, f, placed);
    }
    bottom = svg.paragraph(f.margin, bottom + 4, caption(run), body_text_size, f.line_width(), 17,
                           "fill=\"#222\"");
    if (const std::string text = legend(charted, placed); !text.empty())
        bottom = svg.paragraph(f.margin, bottom + 2, text, small_text_size, f.line_width(), 16,
                               "fill=\"#666\"");
    return svg.finish(bottom + 4);
}

}  // namespace propsim_tools
