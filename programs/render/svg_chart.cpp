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

constexpr double width = 860.0, height = 540.0;
constexpr double plot_left = 90.0, plot_right = width - 40.0;
constexpr double plot_top = 130.0, plot_bottom = height - 120.0;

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

void draw_x_axis(svg_writer& svg, const scenario_run& run, const axis& x)
{
    draw_value_axis(svg, x, plot_left, plot_right, plot_bottom, run.measure->is_rate(),
                    std::string(run.measure->title) + " (" + unit_label(run) + ")");
}

void draw_y_axis(svg_writer& svg, const axis& y)
{
    const double spacing = tick_spacing(y.high);
    svg.line(plot_left, plot_top, plot_left, plot_bottom, "stroke=\"#333\"");
    for (double i = 0.0; i * spacing <= y.high * (1 + 1e-9) && i < 20; i += 1.0) {
        const double t = i * spacing;
        const double py = y.position(t, plot_bottom, plot_top);
        svg.line(plot_left - 6, py, plot_left, py, "stroke=\"#333\"");
        svg.line(plot_left, py, plot_right, py, "stroke=\"#ddd\"");
        svg.text(plot_left - 10, py + 4, format_tick(t / 100.0, spacing / 100.0, 0.0, true),
                 "text-anchor=\"end\"");
    }
    const std::string mid = coordinate((plot_top + plot_bottom) / 2);
    svg.out += "<text x=\"24\" y=\"" + mid + "\" transform=\"rotate(-90 24 " + mid +
               ")\" text-anchor=\"middle\" font-weight=\"bold\">share of trials (% of " +
               format_amount(PROPSIM_TRIAL_COUNT) + ")</text>\n";
}

void draw_bars(svg_writer& svg, const scenario_run& run, const bin_layout& bins, const axis& y)
{
    const simulation_outputs& o = run.result.outputs;
    const double drawn_width =
        bins.bin_width > 0.0 ? bins.bin_width : (bins.x.high - bins.x.low) / PROPSIM_BIN_COUNT;
    for (std::size_t k = 0; k < o.bin_shares.size(); ++k) {
        if (!(o.bin_shares[k] > 0.0)) continue;
        const double left =
            bins.x.position(o.bin_centres[k] - drawn_width / 2, plot_left, plot_right);
        const double right =
            bins.x.position(o.bin_centres[k] + drawn_width / 2, plot_left, plot_right);
        const double top = y.position(o.bin_shares[k] * 100.0, plot_bottom, plot_top);
        const std::string share = format_percent(o.bin_shares[k], 2) + " of the trials";
        const auto value = [&](double v) { return format_measure_value(v, *run.measure); };
        svg.rect(
            left, top, std::max(right - left - 1.0, 1.0), plot_bottom - top, "fill=\"#4a7ab5\"",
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

// Label rows above the plot: each label takes the lowest row where it does
// not run into a label already placed (widths estimated from the text).
class label_rows {
public:
    int place(double centre, std::size_t characters)
    {
        const double half = 3.4 * static_cast<double>(characters) + 4.0;
        for (int row = 0;; ++row) {
            if (row == static_cast<int>(taken_.size())) taken_.emplace_back();
            auto& spans = taken_[static_cast<std::size_t>(row)];
            const bool free =
                std::none_of(spans.begin(), spans.end(), [&](const std::pair<double, double>& t) {
                    return centre - half < t.second && t.first < centre + half;
                });
            if (free || row == 3) {
                spans.emplace_back(centre - half, centre + half);
                return row;
            }
        }
    }

private:
    std::vector<std::vector<std::pair<double, double>>> taken_;
};

// Draws the lines that fall on the chart and returns their legend names.
std::vector<std::string> draw_markers(svg_writer& svg, const scenario_run& run, const axis& x)
{
    const run_summary& s = run.summary;
    const bool rate = run.measure->is_rate();
    const std::string threshold_name =
        rate ? "the discount rate (" + format_measure_value(s.threshold, *run.measure) + ")"
             : "the line at 0";
    const auto labelled = [&](const char* name, const std::optional<double>& v) {
        return std::string(name) + " " + format_measure_value(v, *run.measure);
    };
    const std::array<marker, 5> markers{{
        {rate ? labelled("discount rate", s.threshold) : "0", s.threshold, "#7f8c8d", "",
         threshold_name, false},
        {labelled("P5", s.percentile<5>()), s.percentile<5>(), "#c0392b", "6 4", "P5", true},
        {labelled("P95", s.percentile<95>()), s.percentile<95>(), "#c0392b", "6 4", "P95", true},
        {labelled("P50", s.percentile<50>()), s.percentile<50>(), "#1e8449", "2 3", "median (P50)",
         true},
        {labelled("mean", s.mean), s.mean, "#111111", "", "mean", true},
    }};
    label_rows rows;
    std::vector<std::string> drawn;
    for (const marker& m : markers) {
        if (!m.value || !std::isfinite(*m.value)) continue;
        if (!m.clamped && !(*m.value >= x.low && *m.value <= x.high)) continue;
        const double px =
            std::clamp(x.position(*m.value, plot_left, plot_right), plot_left, plot_right);
        const std::string colour = std::string("\"") + m.colour + "\"";
        svg.line(px, plot_top, px, plot_bottom,
                 "stroke=" + colour + " stroke-width=\"2\"" +
                     (*m.dashes ? std::string(" stroke-dasharray=\"") + m.dashes + "\"" : ""));
        const int row = rows.place(px, m.label.size());
        svg.text(px, plot_top - 8 - 16.0 * row, m.label,
                 "text-anchor=\"middle\" font-size=\"12\" fill=" + colour);
        drawn.push_back(m.legend);
    }
    return drawn;
}

// "Bars: the 24 bins of the results; lines: mean, P5 and P95." naming only
// what the chart shows.
std::string legend(bool bars, const std::vector<std::string>& lines)
{
    std::string text =
        bars ? "Bars: the " + std::to_string(PROPSIM_BIN_COUNT) + " bins of the results" : "";
    if (!lines.empty()) {
        std::string list;
        for (std::size_t k = 0; k < lines.size(); ++k)
            list += (k == 0 ? "" : k + 1 == lines.size() ? " and " : ", ") + lines[k];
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

std::string histogram_svg(const scenario_run& run)
{
    const bin_layout bins = lay_out_bins(run);
    double tallest = 0.0;
    for (const double share : run.result.outputs.bin_shares)
        tallest = std::max(tallest, share * 100.0);
    const double y_spacing = tick_spacing(tallest > 0.0 ? tallest * 1.1 : 1.0);
    const axis y{0.0,
                 std::min(std::max(std::ceil(tallest * 1.05 / y_spacing), 1.0) * y_spacing, 100.0)};

    svg_writer svg(width, height);
    const std::string title = (run.scenario->name.empty() ? run.stem : run.scenario->name);
    svg.text(plot_left, 28, title, "font-size=\"17\" font-weight=\"bold\"");
    svg.text(plot_left, 48,
             std::string(run.measure->title) + ", sold after year " +
                 std::to_string(run.holding_years) + ", " + format_amount(PROPSIM_TRIAL_COUNT) +
                 " trials, seed " + std::to_string(run.seed),
             "fill=\"#444\"");

    bool bars = false;
    std::vector<std::string> lines;
    if (run.summary.trials_with_result == 0) {
        svg.text(width / 2, (plot_top + plot_bottom) / 2,
                 "No trial had a result: nothing to chart.",
                 "text-anchor=\"middle\" font-size=\"16\"");
    } else if (!std::isfinite(bins.x.low) || !std::isfinite(bins.x.high)) {
        svg.text(width / 2, (plot_top + plot_bottom) / 2,
                 "The results are not finite numbers: nothing to chart.",
                 "text-anchor=\"middle\" font-size=\"16\"");
    } else {
        draw_y_axis(svg, y);
        draw_bars(svg, run, bins, y);
        draw_x_axis(svg, run, bins.x);
        lines = draw_markers(svg, run, bins.x);
        bars = true;
    }
    svg.text(plot_left, height - 40, caption(run), "fill=\"#222\"");
    if (const std::string text = legend(bars, lines); !text.empty())
        svg.text(plot_left, height - 20, text, "fill=\"#666\" font-size=\"12\"");
    return svg.finish();
}

}  // namespace propsim_tools
