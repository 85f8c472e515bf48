#include "sensitivity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "json_values.h"
#include "number_format.h"
#include "overloaded.h"
#include "parallel_runs.h"
#include "run_summary.h"
#include "scenario_fields.h"
#include "terminal_text.h"
#include "text_table.h"

namespace propsim_tools {
namespace {

using nlohmann::ordered_json;

// One input moved: how to move it in a copy of the scenario, and its value.
struct movable_input {
    const scenario_field* field;
    bool is_series;
};

std::vector<movable_input> movable_inputs()
{
    std::vector<movable_input> out;
    for (const scenario_field& f : scenario_fields())
        std::visit(overloaded{
                       [&](year_series scenario_input::*) {
                           out.push_back({&f, true});
                       },
                       [&](double scenario_input::*) {
                           out.push_back({&f, false});
                       },
                       [](auto) {},
                   },
                   f.member);
    return out;
}

// The scenario with the input times `factor`; its new value.
std::vector<double> move(scenario_input& s, const movable_input& input, double factor)
{
    if (input.is_series) {
        year_series& series = s.*std::get<year_series scenario_input::*>(input.field->member);
        for (double& v : series) v = v * factor;
        return {series.begin(), series.end()};
    }
    double& value = s.*std::get<double scenario_input::*>(input.field->member);
    value = value * factor;
    return {value};
}

outcome_figures figures_of(const simulation_outputs& outputs, const measure_info& measure,
                           double discount_rate)
{
    const run_summary s = summarise_run(outputs, measure, discount_rate);
    return {s.mean, s.percentile<5>(), s.percentile<95>(), s.share_below};
}

ordered_json figures_json(const outcome_figures& f)
{
    return {{"mean", number_or_null(f.mean)},
            {"P5", number_or_null(f.p5)},
            {"P95", number_or_null(f.p95)},
            {"share_below_threshold", number_or_null(f.share_below)}};
}

ordered_json values_json(const std::vector<double>& values, bool is_series)
{
    if (!is_series) return number_or_null(values.front());
    ordered_json list = ordered_json::array();
    for (const double v : values) list.push_back(number_or_null(v));
    return list;
}

std::string input_value_text(const moved_input& input, bool high, double change)
{
    if (input.is_series) {
        std::array<char, 32> buffer{};
        std::snprintf(buffer.data(), buffer.size(), "x%g", high ? 1.0 + change : 1.0 - change);
        return buffer.data();
    }
    const double v = (high ? input.high_value : input.low_value).front();
    if (std::fabs(v) >= 1000.0) return format_amount(v);
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.6g", v);
    return buffer.data();
}

}  // namespace

std::optional<double> moved_input::swing() const
{
    if (!low.mean || !high.mean) return std::nullopt;
    return std::fabs(*high.mean - *low.mean);
}

std::optional<std::string> change_problem(double change)
{
    if (change >= 0.0 && change <= 1.0) return std::nullopt;
    return "a relative change from 0 to 1, such as 0.1 for 10%";
}

sensitivity_result run_sensitivity(const scenario_input& scenario, const measure_info& measure,
                                   std::uint32_t seed, double change, unsigned threads)
{
    const std::vector<movable_input> movable = movable_inputs();
    // The base first, then each input low and high.
    std::vector<scenario_input> scenarios(1 + 2 * movable.size(), scenario);
    sensitivity_result result{&measure,
                              scenario.holding_years,
                              seed,
                              change,
                              poor_outcome_threshold(measure, scenario.discount_rate),
                              {},
                              {}};
    for (std::size_t k = 0; k < movable.size(); ++k) {
        moved_input input{
            std::string(movable[k].field->name), movable[k].is_series, {}, {}, {}, {}};
        input.low_value = move(scenarios[1 + 2 * k], movable[k], 1.0 - change);
        input.high_value = move(scenarios[2 + 2 * k], movable[k], 1.0 + change);
        result.inputs.push_back(std::move(input));
    }
    std::vector<simulation_request> requests;
    requests.reserve(scenarios.size());
    for (const scenario_input& s : scenarios)
        requests.push_back({&s, measure.number, s.holding_years, seed, false});
    const std::vector<simulation_result> runs = run_in_parallel(requests, threads, nullptr);

    // Every share counts below the base scenario's threshold, even where the
    // discount rate itself is moved.
    result.base = figures_of(runs[0].outputs, measure, scenario.discount_rate);
    for (std::size_t k = 0; k < result.inputs.size(); ++k) {
        result.inputs[k].low = figures_of(runs[1 + 2 * k].outputs, measure, scenario.discount_rate);
        result.inputs[k].high =
            figures_of(runs[2 + 2 * k].outputs, measure, scenario.discount_rate);
    }
    std::stable_sort(result.inputs.begin(), result.inputs.end(),
                     [](const moved_input& a, const moved_input& b) {
                         const auto sa = a.swing(), sb = b.swing();
                         return sa.has_value() && (!sb.has_value() || *sa > *sb);
                     });
    return result;
}

ordered_json sensitivity_document(const sensitivity_result& r)
{
    ordered_json inputs = ordered_json::array();
    for (const moved_input& input : r.inputs)
        inputs.push_back({{"field", input.field},
                          {"low_value", values_json(input.low_value, input.is_series)},
                          {"high_value", values_json(input.high_value, input.is_series)},
                          {"low", figures_json(input.low)},
                          {"high", figures_json(input.high)}});
    return {{"base", figures_json(r.base)},     {"change", r.change},
            {"inputs", std::move(inputs)},      {"measure", r.measure->name},
            {"holding_years", r.holding_years}, {"seed", r.seed},
            {"threshold", r.threshold}};
}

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
           ", seed " + std::to_string(r.seed) + ": each input moved by " +
           format_percent(r.change, 1) + " down and up\n";
    out += "  base: mean " + value(r.base.mean) + ", P5 " + value(r.base.p5) + ", P95 " +
           value(r.base.p95) + ", share below " + format_measure_value(r.threshold, m) + " " +
           share(r.base.share_below) + "\n";
    out += render_table(rows, "  ");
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
