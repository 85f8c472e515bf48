#include "sensitivity_document.h"

#include "json_values.h"

namespace propsim_tools {
namespace {

using nlohmann::ordered_json;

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

}  // namespace

ordered_json sensitivity_document(const sensitivity_result& r)
{
    ordered_json inputs = ordered_json::array();
    for (const moved_input& input : r.inputs)
        inputs.push_back({{"field", input.field},
                          {"low_value", values_json(input.low_value, input.is_series)},
                          {"high_value", values_json(input.high_value, input.is_series)},
                          {"low", figures_json(input.low)},
                          {"high", figures_json(input.high)}});
    ordered_json document{{"base", figures_json(r.base)}, {"change", r.change}};
    if (r.points) document["points"] = *r.points;
    document["inputs"] = std::move(inputs);
    document["no_effect"] = r.no_effect;
    document["measure"] = r.measure->name;
    document["holding_years"] = r.holding_years;
    document["seed"] = r.seed;
    document["threshold"] = r.threshold;
    return document;
}

}  // namespace propsim_tools
