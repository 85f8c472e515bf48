#include "sensitivity.h"

#include <algorithm>
#include <cmath>

#include "overloaded.h"
#include "parallel_runs.h"
#include "run_summary.h"
#include "scenario_fields.h"

namespace propsim_tools {
namespace {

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

}  // namespace propsim_tools
