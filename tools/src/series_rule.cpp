#include "series_rule.h"

#include <string>

#include "closest_name.h"
#include "json_values.h"

namespace propsim_tools {
namespace {

constexpr std::array<std::string_view, 6> rule_keys{"value", "start", "growth",
                                                    "step",  "years", "then"};

const std::string rule_example = R"({"start": 216000, "growth": 0.03})";

year_series listed_series(const nlohmann::json& list, std::string_view path)
{
    if (list.size() != PROPSIM_YEAR_COUNT)
        throw content_error(std::string(path) + ": expected " + std::to_string(PROPSIM_YEAR_COUNT) +
                            " numbers, one per year, found " + std::to_string(list.size()));
    year_series out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = number_value(list[i], std::string(path) + "[" + std::to_string(i) + "]");
    return out;
}

void check_rule_keys(const nlohmann::json& rule, std::string_view path)
{
    for (const auto& [key, ignored] : rule.items()) {
        bool known = false;
        for (const std::string_view k : rule_keys) known = known || key == k;
        if (!known)
            throw content_error(std::string(path) + ": unknown rule key '" + key +
                                "'; did you mean '" + std::string(closest_name(key, rule_keys)) +
                                "'?");
    }
    const bool has_value = rule.contains("value");
    const bool has_start = rule.contains("start");
    if (has_value == has_start)
        throw content_error(std::string(path) +
                            ": a rule has either \"value\" or \"start\", e.g. " + rule_example);
    if (has_value && (rule.contains("growth") || rule.contains("step")))
        throw content_error(std::string(path) +
                            ": \"growth\" and \"step\" go with \"start\", not \"value\"");
    if (has_start && rule.contains("growth") == rule.contains("step"))
        throw content_error(std::string(path) +
                            ": \"start\" needs one of \"growth\" or \"step\", e.g. " +
                            rule_example);
    if (rule.contains("then") && !rule.contains("years"))
        throw content_error(std::string(path) +
                            ": \"then\" needs \"years\", the last year of the rule");
}

year_series rule_series(const nlohmann::json& rule, std::string_view path)
{
    check_rule_keys(rule, path);
    const std::string at = std::string(path) + ".";
    const int years = rule.contains("years")
                          ? whole_number_value(rule["years"], at + "years", 1, PROPSIM_YEAR_COUNT)
                          : PROPSIM_YEAR_COUNT;
    const double after = rule.contains("then") ? number_value(rule["then"], at + "then") : 0.0;

    year_series out{};
    if (rule.contains("value")) {
        out.fill(number_value(rule["value"], at + "value"));
    } else {
        out[0] = number_value(rule["start"], at + "start");
        if (rule.contains("growth")) {
            const double factor = 1.0 + number_value(rule["growth"], at + "growth");
            for (std::size_t i = 1; i < out.size(); ++i) out[i] = out[i - 1] * factor;
        } else {
            const double step = number_value(rule["step"], at + "step");
            for (std::size_t i = 1; i < out.size(); ++i) out[i] = out[i - 1] + step;
        }
    }
    for (std::size_t i = static_cast<std::size_t>(years); i < out.size(); ++i) out[i] = after;
    return out;
}

}  // namespace

year_series series_value(const nlohmann::json& value, std::string_view path)
{
    if (value.is_array()) return listed_series(value, path);
    if (value.is_object()) return rule_series(value, path);
    throw content_error(std::string(path) + ": expected " + std::to_string(PROPSIM_YEAR_COUNT) +
                        " numbers or a rule such as " + rule_example + ", found " +
                        describe_value(value));
}

}  // namespace propsim_tools
