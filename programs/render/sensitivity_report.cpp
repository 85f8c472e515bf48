#include "sensitivity_report.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "number_format.h"
#include "terminal_text.h"
#include "text_table.h"

namespace propsim_tools {

std::string series_factor_text(bool high, double change)
{
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "x%g", high ? 1.0 + change : 1.0 - change);
    return buffer.data();
}

namespace {

std::string input_value_text(const moved_input& input, bool high, double change)
{
    if (input.is_series) return series_factor_text(high, change);
    const double v = (high ? input.high_value : input.low_value).front();
    if (std::fabs(v) >= 1000.0) return format_amount(v);
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.6g", v);
    return buffer.data();
}

}  // namespace

std::string sensitivity_text(const sensitivity_result& r, const scenario_input& scenario)
{
    const measure_info& m = *r.measure;
    const auto value = [&](const std::optional<double>& v) { return format_measure_value(v, m); };
    const auto share = [](const std::optional<double>& v) {
        return v ? format_percent(*v, 1) : std::string("n/a");
    };
    std::vector<table_row> rows{{"input", "low", "high", "mean low", "mean high", "swing", "P5 low",
                                 "P5 high", "P95 low", "P95 high", "below low", "below high"}};
    for (const moved_input& input : r.inputs)
        rows.push_back({input.field, input_value_text(input, false, r.change),
                        input_value_text(input, true, r.change), value(input.low.mean),
                        value(input.high.mean), value(input.swing()), value(input.low.p5),
                        value(input.high.p5), value(input.low.p95), value(input.high.p95),
                        share(input.low.share_below), share(input.high.share_below)});

    std::string out = scenario.name.empty() ? "" : terminal_text(scenario.name) + "\n";
    out += std::string(m.title) + ", sold after year " + std::to_string(r.holding_years) +
           ", seed " + std::to_string(r.seed) + ": " + moves_text(r) + "\n";
    out += "  base: mean " + value(r.base.mean) + ", P5 " + value(r.base.p5) + ", P95 " +
           value(r.base.p95) + ", share below " + format_measure_value(r.threshold, m) + " " +
           share(r.base.share_below) + "\n";
    out += render_table(rows, "  ");
    if (!r.no_effect.empty()) {
        out += "  no effect (not run):";
        for (const std::string& name : r.no_effect) out += " " + name;
        out += "\n";
    }
    if (m.is_rate()) out += "  " + rate_precision_note() + "\n";
    return out;
}

std::string sensitivity_csv(const sensitivity_result& r)
{
    const auto cell = [](const std::optional<double>& v) { return v ? exact_number(*v) : ""; };
    std::string out =
        "field,low_value,high_value,low_mean,high_mean,swing,low_P5,high_P5,low_P95,high_P95,"
        "low_share_below_threshold,high_share_below_threshold\n";
    for (const moved_input& input : r.inputs) {
        const auto moved = [&](bool high) {
            return input.is_series ? input_value_text(input, high, r.change)
                                   : exact_number((high ? input.high_value : input.low_value)[0]);
        };
        out += input.field + "," + moved(false) + "," + moved(true) + "," + cell(input.low.mean) +
               "," + cell(input.high.mean) + "," + cell(input.swing()) + "," + cell(input.low.p5) +
               "," + cell(input.high.p5) + "," + cell(input.low.p95) + "," + cell(input.high.p95) +
               "," + cell(input.low.share_below) + "," + cell(input.high.share_below) + "\n";
    }
    return out;
}

}  // namespace propsim_tools
