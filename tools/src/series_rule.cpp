#include "series_rule.h"

#include <string>

#include "closest_name.h"
#include "json_values.h"

namespace propsim_tools {
namespace {

constexpr std::array<std::string_view, 6> rule_keys{"value", "start", "growth",
                                                    "step",  "years", "then"};

// A character array, not a std::string: nothing runs when a library holding
// this code is loaded.
constexpr char rule_example[] = R"({"start": 216000, "growth": 0.03})";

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

year_series rule_series(const nlohmann::json& rule, std::string_view path,
                        std::vector<rule_growth>* growths)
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
            const double growth = number_value(rule["growth"], at + "growth");
            if (growths != nullptr) growths->push_back({std::string(path), growth});
            const double factor = 1.0 + growth;
            for (std::size_t i = 1; i < out.size(); ++i) out[i] = out[i - 1] * factor;
        } else {
            const double step = number_value(rule["step"], at + "step");
            for (std::size_t i = 1; i < out.size(); ++i) out[i] = out[i - 1] + step;
        }
    }
    for (std::size_t i = static_cast<std::size_t>(years); i < out.size(); ++i) out[i] = after;
    return out;
}

// The reference's part of a schedule: `parts` pairs each name with its series.
template <std::size_t n>
year_series referenced_series(
    const nlohmann::json& part, std::string_view path, std::string_view block,
    const std::array<std::pair<std::string_view, const year_series*>, n>& parts)
{
    std::array<std::string_view, n> names{};
    std::string listed;
    for (std::size_t k = 0; k < n; ++k) {
        names[k] = parts[k].first;
        listed += (k == 0       ? "\""
                   : k + 1 == n ? " or \""
                                : ", \"") +
                  std::string(parts[k].first) + "\"";
    }
    const std::string at = std::string(path) + "." + std::string(block);
    const std::string name = text_value(part, at);
    for (const auto& [known, series] : parts)
        if (name == known) return *series;
    throw content_error(at + ": unknown part '" + name + "' of the " + std::string(block) +
                        "; known: " + listed + " (did you mean \"" +
                        std::string(closest_name(name, names)) + "\"?)");
}

year_series loan_series(const nlohmann::json& part, std::string_view path,
                        const series_sources& sources)
{
    if (sources.loan == nullptr)
        throw content_error(std::string(path) +
                            ": refers to the loan, but the file has no \"loan\" block");
    const loan_schedule& l = *sources.loan;
    return referenced_series<4>(part, path, "loan",
                                {{{"payment", &l.payment},
                                  {"interest", &l.interest},
                                  {"principal", &l.principal},
                                  {"balance", &l.balance}}});
}

year_series depreciation_series(const nlohmann::json& part, std::string_view path,
                                const series_sources& sources)
{
    if (sources.depreciation == nullptr)
        throw content_error(
            std::string(path) +
            ": refers to the depreciation, but the file has no \"depreciation\" block");
    const depreciation_schedule& d = *sources.depreciation;
    return referenced_series<2>(part, path, "depreciation",
                                {{{"amount", &d.amount}, {"total", &d.total}}});
}

// Sums within sums, at most this deep: room for any file written by hand,
// and a bound on the reader's recursion for any text.
constexpr int deepest_sum = 16;

year_series series_at(const nlohmann::json& value, std::string_view path,
                      const series_sources& sources, std::vector<rule_growth>* growths, int depth);

// Year by year, the terms added from the first to the last.
year_series summed_series(const nlohmann::json& terms, std::string_view path,
                          const series_sources& sources, std::vector<rule_growth>* growths,
                          int depth)
{
    const std::string at = std::string(path) + ".sum";
    if (depth == deepest_sum)
        throw content_error(at + ": sums nested more than " + std::to_string(deepest_sum) +
                            " deep");
    if (!terms.is_array() || terms.empty())
        throw content_error(at + ": expected a list of series to add, such as [" + rule_example +
                            ", {\"loan\": \"payment\"}], found " + describe_value(terms));
    year_series out{};
    for (std::size_t k = 0; k < terms.size(); ++k) {
        const year_series term =
            series_at(terms[k], at + "[" + std::to_string(k) + "]", sources, growths, depth + 1);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = k == 0 ? term[i] : out[i] + term[i];
    }
    return out;
}

year_series series_at(const nlohmann::json& value, std::string_view path,
                      const series_sources& sources, std::vector<rule_growth>* growths, int depth)
{
    if (value.is_array()) return listed_series(value, path);
    if (value.is_object() && value.size() == 1) {
        if (value.contains("sum"))
            return summed_series(value["sum"], path, sources, growths, depth);
        if (value.contains("loan")) return loan_series(value["loan"], path, sources);
        if (value.contains("depreciation"))
            return depreciation_series(value["depreciation"], path, sources);
    }
    if (value.is_object()) return rule_series(value, path, growths);
    throw content_error(std::string(path) + ": expected " + std::to_string(PROPSIM_YEAR_COUNT) +
                        " numbers or a rule such as " + rule_example + ", found " +
                        describe_value(value));
}

}  // namespace

year_series series_value(const nlohmann::json& value, std::string_view path,
                         const series_sources& sources, std::vector<rule_growth>* growths)
{
    return series_at(value, path, sources, growths, 0);
}

}  // namespace propsim_tools
