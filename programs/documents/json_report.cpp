#include "json_report.h"

#include <cmath>

#include "financing_json.h"
#include "json_values.h"
#include "number_format.h"
#include "overloaded.h"
#include "scenario_fields.h"

namespace propsim_tools {
namespace {

using json = nlohmann::ordered_json;  // keys in the order written

json run_json(const scenario_run& run)
{
    const simulation_outputs& o = run.result.outputs;
    json all_percentiles = json::array();
    for (const double p : o.percentiles) all_percentiles.push_back(number_or_null(result_value(p)));
    json bins = json::array();
    for (std::size_t k = 0; k < o.bin_centres.size(); ++k)
        bins.push_back({{"centre", number_or_null(o.bin_centres[k])}, {"share", o.bin_shares[k]}});

    json inputs = scenario_json(*run.scenario);
    inputs["holding_years"] = run.holding_years;
    inputs["measure"] = run.measure->name;

    json out = {
        {"file", run.file},
        {"name", run.scenario->name},
        {"measure", run.measure->name},
        {"measure_number", run.measure->number},
        {"holding_years", run.holding_years},
        {"seed", run.seed},
    };
    out.update(summary_json(run.summary));
    out["failure_flag"] = o.failure_flag != 0;
    out["bins"] = bins;
    out["all_percentiles"] = all_percentiles;
    out["inputs"] = inputs;
    return out;
}

// One line of JSON with a space after each comma and colon; a number in its
// shortest exact form ("312000", not "312000.0").
std::string one_line(const nlohmann::ordered_json& value)
{
    if (value.is_number_float()) return exact_number(value.get<double>());
    std::string out;
    if (value.is_array()) {
        for (const auto& element : value) out += (out.empty() ? "" : ", ") + one_line(element);
        return "[" + out + "]";
    }
    if (value.is_object()) {
        for (const auto& [key, element] : value.items())
            out += (out.empty() ? "" : ", ") + nlohmann::ordered_json(key).dump() + ": " +
                   one_line(element);
        return "{" + out + "}";
    }
    return value.dump();
}

}  // namespace

nlohmann::ordered_json summary_json(const run_summary& s)
{
    json percentiles = json::object();
    for (std::size_t i = 0; i < summary_percentiles.size(); ++i)
        percentiles["P" + std::to_string(summary_percentiles[i])] =
            number_or_null(s.percentiles[i]);
    return {
        {"mean", number_or_null(s.mean)},
        {"standard_error", number_or_null(s.standard_error)},
        {"percentiles", percentiles},
        {"threshold", s.threshold},
        {"share_below_threshold", number_or_null(s.share_below)},
        {"trials_with_result", s.trials_with_result},
        {"trials_without_result", s.trials_without_result},
    };
}

nlohmann::ordered_json scenario_json(const scenario_input& scenario)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const scenario_field& f : scenario_fields()) {
        std::visit(overloaded{
                       [&](year_series scenario_input::*m) { out[f.name] = scenario.*m; },
                       [&](double scenario_input::*m) { out[f.name] = scenario.*m; },
                       [&](int scenario_input::*m) { out[f.name] = scenario.*m; },
                       [&](std::string scenario_input::*m) {
                           if (!(scenario.*m).empty()) out[f.name] = scenario.*m;
                       },
                       [&](std::optional<int> scenario_input::*m) {
                           if (scenario.*m) out[f.name] = find_measure(*(scenario.*m))->name;
                       },
                       [&](std::optional<loan_terms> scenario_input::*m) {
                           if (scenario.*m) out[f.name] = loan_json(*(scenario.*m));
                       },
                       [&](std::optional<depreciation_terms> scenario_input::*m) {
                           if (scenario.*m) out[f.name] = depreciation_json(*(scenario.*m));
                       },
                       // The library's inputs stand in its place, derived.
                       [&](std::optional<property_terms> scenario_input::*) {},
                   },
                   f.member);
    }
    return out;
}

std::string json_report(std::span<const scenario_run> runs, std::uint32_t seed)
{
    json doc{{"program", "propsim"},
             {"version", propsim_version_string()},
             {"seed", seed},
             {"trial_count", PROPSIM_TRIAL_COUNT},
             {"runs", json::array()}};
    for (const scenario_run& run : runs) doc["runs"].push_back(run_json(run));
    return document_text(std::move(doc));
}

std::string expanded_scenario_text(const scenario_input& scenario)
{
    // The texts for people first, then the inputs in the order of the fields.
    const nlohmann::ordered_json document = without_negative_zeros(scenario_json(scenario));
    std::string out;
    for (const bool texts : {true, false})
        for (const auto& [key, value] : document.items())
            if (std::holds_alternative<std::string scenario_input::*>(
                    find_scenario_field(key)->member) == texts)
                out += (out.empty() ? "{\n  " : ",\n  ") + nlohmann::ordered_json(key).dump() +
                       ": " + one_line(value);
    return out + "\n}\n";
}

}  // namespace propsim_tools
