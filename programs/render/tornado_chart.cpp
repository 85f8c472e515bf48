#include "tornado_chart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "number_format.h"
#include "svg_document.h"

namespace propsim_tools {
namespace {

constexpr double line_height = 14.0, bar_height = 14.0, least_row_height = 22.0;
constexpr const char* low_colour = "#c0392b";
constexpr const char* high_colour = "#2e86c1";

// The means drawn, the base among them, with a margin.
axis value_range(const sensitivity_result& r)
{
    double low = *r.base.mean, high = *r.base.mean;
    for (const moved_input& input : r.inputs)
        for (const auto& m : {input.low.mean, input.high.mean})
            if (m && std::isfinite(*m)) {
                low = std::min(low, *m);
                high = std::max(high, *m);
            }
    const double margin = high > low
                              ? (high - low) * 0.05
                              : std::max(std::fabs(low) * 0.05, r.measure->is_rate() ? 0.01 : 1.0);
    return {low - margin, high + margin};
}

// The swatches saying which colour is which move; returns the baseline below.
double draw_key(svg_writer& svg, const sensitivity_result& r, double left, double y)
{
    const std::string down =
        r.points ? std::string("input down") : "input " + format_percent(-r.change, 1);
    const std::string up =
        r.points ? std::string("input up") : "input +" + format_percent(r.change, 1);
    svg.rect(left, y - 11, 12, 12, std::string("fill=\"") + low_colour + "\"");
    svg.text(left + 18, y, down, "font-size=\"12\"");
    const double second = left + 18 + text_width(down, small_text_size) + 24;
    svg.rect(second, y - 11, 12, 12, std::string("fill=\"") + high_colour + "\"");
    svg.text(second + 18, y, up, "font-size=\"12\"");
    return y + 20;
}

std::string axis_title(const measure_info& m, const scenario_input& scenario)
{
    const std::string unit =
        m.is_rate()
            ? "% per year"
            : (scenario.currency.empty() ? std::string("currency units") : scenario.currency);
    return "mean " + std::string(m.title) + " (" + unit + ")";
}

}  // namespace

std::string tornado_svg(const sensitivity_result& r, const scenario_input& scenario,
                        double requested_width)
{
    const double width = chart_width(requested_width);
    const measure_info& m = *r.measure;
    const chart_sides sides = sides_of(width);
    const double margin = sides.margin;
    svg_writer svg(width);
    double y =
        svg.heading(margin, scenario.name.empty() ? "Sensitivity" : scenario.name,
                    std::string(m.title) + " (mean of " + format_amount(PROPSIM_TRIAL_COUNT) +
                        " trials, seed " + std::to_string(r.seed) + "), " + moves_text(r));
    if (!r.base.mean || !std::isfinite(*r.base.mean)) {
        y = svg.paragraph(width / 2, y + 30, "The base case has no finite mean: nothing to chart.",
                          message_text_size, width - 2 * margin, 20, "text-anchor=\"middle\"");
        return svg.finish(y + 10);
    }
    y = draw_key(svg, r, margin, y + 8);

    // The inputs' names in a column left of the bars, as wide as the
    // longest needs up to a share of the chart; a longer name is broken
    // after its dots and underscores.
    double longest = 0.0;
    for (const moved_input& input : r.inputs)
        longest = std::max(longest, text_width(input.field, small_text_size));
    const double name_width = std::min(longest, width * (sides.narrow ? 0.38 : 0.3));
    const double plot_left = margin + name_width + 8;
    const double plot_right = sides.plot_right;
    const axis x = value_range(r);
    const double base_x = x.position(*r.base.mean, plot_left, plot_right);

    label_rows base_row(width);
    const std::string base_label = "base " + format_measure_value(r.base.mean, m);
    const label_rows::place base_place = base_row.add(base_x, base_label, small_text_size);
    const double plot_top = y + 18;
    svg.text(base_place.centre, plot_top - 10, base_label,
             "text-anchor=\"middle\" font-size=\"12\"");

    double top = plot_top;
    for (const moved_input& input : r.inputs) {
        const std::vector<std::string> lines =
            wrapped_lines(input.field, small_text_size, name_width, "._ ");
        const double lines_height = line_height * static_cast<double>(lines.size());
        const double row_height = std::max(least_row_height, lines_height + 8);
        double baseline = top + (row_height - lines_height) / 2 + 11;
        for (const std::string& l : lines) {
            svg.text(plot_left - 8, baseline, l, "text-anchor=\"end\" font-size=\"12\"");
            baseline += line_height;
        }
        const double bar_top = top + (row_height - bar_height) / 2;
        for (const bool high : {false, true}) {
            const std::optional<double>& mean = high ? input.high.mean : input.low.mean;
            if (!mean || !std::isfinite(*mean)) continue;
            const double px =
                std::clamp(x.position(*mean, plot_left, plot_right), plot_left, plot_right);
            svg.rect(std::min(px, base_x), bar_top, std::max(std::fabs(px - base_x), 1.0),
                     bar_height, std::string("fill=\"") + (high ? high_colour : low_colour) + "\"",
                     input.field + (high ? " up: mean " : " down: mean ") +
                         format_measure_value(mean, m));
        }
        top += row_height;
    }
    const double plot_bottom = top + 10;
    svg.line(base_x, plot_top - 6, base_x, plot_bottom, "stroke=\"#111\" stroke-width=\"1.5\"");
    const double bottom = draw_value_axis(svg, x, plot_left, plot_right, plot_bottom, m.is_rate(),
                                          axis_title(m, scenario));
    return svg.finish(bottom);
}

}  // namespace propsim_tools
