#include "tornado_chart.h"

#include <algorithm>
#include <cmath>

#include "number_format.h"
#include "svg_document.h"

namespace propsim_tools {
namespace {

constexpr double width = 900.0;
constexpr double plot_left = 230.0, plot_right = width - 40.0, plot_top = 100.0;
constexpr double row_height = 22.0, bar_height = 14.0;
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

}  // namespace

std::string tornado_svg(const sensitivity_result& r, const scenario_input& scenario)
{
    const measure_info& m = *r.measure;
    const double plot_bottom = plot_top + row_height * static_cast<double>(r.inputs.size()) + 10;
    const double height = plot_bottom + 110;
    svg_writer svg(width, height);
    svg.text(20, 28, scenario.name.empty() ? "Sensitivity" : scenario.name,
             "font-size=\"17\" font-weight=\"bold\"");
    svg.text(20, 48,
             std::string(m.title) + " (mean of " + format_amount(PROPSIM_TRIAL_COUNT) +
                 " trials, seed " + std::to_string(r.seed) + "), " + moves_text(r),
             "fill=\"#444\"");
    if (!r.base.mean || !std::isfinite(*r.base.mean)) {
        svg.text(width / 2, plot_top + 40, "The base case has no finite mean: nothing to chart.",
                 "text-anchor=\"middle\" font-size=\"16\"");
        return svg.finish();
    }
    const axis x = value_range(r);
    const double base_x = x.position(*r.base.mean, plot_left, plot_right);
    svg.rect(20, 62, 12, 12, std::string("fill=\"") + low_colour + "\"");
    svg.text(38, 73, r.points ? std::string("input down") : "input " + format_percent(-r.change, 1),
             "font-size=\"12\"");
    svg.rect(140, 62, 12, 12, std::string("fill=\"") + high_colour + "\"");
    svg.text(158, 73, r.points ? std::string("input up") : "input +" + format_percent(r.change, 1),
             "font-size=\"12\"");

    for (std::size_t k = 0; k < r.inputs.size(); ++k) {
        const moved_input& input = r.inputs[k];
        const double top = plot_top + row_height * static_cast<double>(k);
        svg.text(plot_left - 8, top + bar_height - 2, input.field,
                 "text-anchor=\"end\" font-size=\"12\"");
        for (const bool high : {false, true}) {
            const std::optional<double>& mean = high ? input.high.mean : input.low.mean;
            if (!mean || !std::isfinite(*mean)) continue;
            const double px =
                std::clamp(x.position(*mean, plot_left, plot_right), plot_left, plot_right);
            svg.rect(std::min(px, base_x), top, std::max(std::fabs(px - base_x), 1.0), bar_height,
                     std::string("fill=\"") + (high ? high_colour : low_colour) + "\"",
                     input.field + (high ? " up: mean " : " down: mean ") +
                         format_measure_value(mean, m));
        }
    }
    svg.line(base_x, plot_top - 6, base_x, plot_bottom, "stroke=\"#111\" stroke-width=\"1.5\"");
    svg.text(base_x, plot_top - 10, "base " + format_measure_value(r.base.mean, m),
             "text-anchor=\"middle\" font-size=\"12\"");
    draw_value_axis(
        svg, x, plot_left, plot_right, plot_bottom, m.is_rate(),
        "mean " + std::string(m.title) +
            (m.is_rate() ? " (% per year)"
                         : " (" +
                               (scenario.currency.empty() ? std::string("currency units")
                                                          : scenario.currency) +
                               ")"));
    return svg.finish();
}

}  // namespace propsim_tools
