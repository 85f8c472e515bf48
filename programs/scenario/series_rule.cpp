#include "series_rule.h"

#include <cmath>
#include <string>

#include "closest_name.h"
#include "json_values.h"

namespace propsim_tools {
namespace {

// A character array, not a std::string: nothing runs when a library holding
// this code is loaded.
constexpr char rule_example[] = R"({"start": 216000, "growth": 0.03})";

// A series formed from finite inputs can still pass the double range (a
// growth compounded thirty times, a sum, a loan at an extreme rate): it is
// refused where it is formed, naming its first such year, so that nothing
// downstream (the library, a document, an expanded file) holds inf or NaN.
constexpr char not_finite[] =
    " is not a finite number (it passes the range of a double, about 1.8e308)";

template <std::size_t n>
std::array<double, n> finite_years(const std::array<double, n>& series, std::string_view path,
                                   std::string_view what)
{
    for (std::size_t i = 0; i < series.size(); ++i)
        if (!std::isfinite(series[i])) {
            content_error error(std::string(path) + ": year " + std::to_string(i + 1) + ": " +
                                std::string(what) + not_finite);
            error.year = static_cast<int>(i) + 1;
            throw error;
        }
    return series;
}

// The series over n years: the scenario's thirty, or those and the year after
// them where a rule must say what comes next.
template <std::size_t n>
using years_of = std::array<double, n>;

template <std::size_t n>
years_of<n> listed_series(const nlohmann::json& list, std::string_view path)
{
    if (list.size() != n)
        throw content_error(std::string(path) + ": expected " + std::to_string(n) +
                            " numbers, one per year, found " + std::to_string(list.size()) +
                            (n == PROPSIM_YEAR_COUNT ? ""
                                                     : " (the year after the thirty values the "
                                                       "last year's market value)"));
    years_of<n> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        try {
            out[i] = number_value(list[i], std::string(path) + "[" + std::to_string(i) + "]");
        } catch (content_error& e) {
            e.year = static_cast<int>(i) + 1;
            throw;
        }
    }
    return out;
}

void check_rule_keys(const nlohmann::json& rule, std::string_view path)
{
    std::array<std::string_view, rule_keys.size()> names{};
    for (std::size_t k = 0; k < names.size(); ++k) names[k] = rule_keys[k].name;
    for (const auto& [key, ignored] : rule.items()) {
        bool known = false;
        for (const std::string_view k : names) known = known || key == k;
        if (known) continue;
        std::string listed;
        for (const std::string_view k : names)
            listed += (listed.empty() ? "" : ", ") + std::string(k);
        const auto near = close_name(key, names);
        throw content_error(std::string(path) + ": unknown rule key '" + key + "'" +
                            (near ? "; did you mean '" + std::string(*near) + "'?"
                                  : " (a rule's keys: " + listed + ")"));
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

template <std::size_t n>
years_of<n> rule_series(const nlohmann::json& rule, std::string_view path,
                        std::vector<rule_growth>* growths)
{
    check_rule_keys(rule, path);
    const std::string at = std::string(path) + ".";
    const int years = rule.contains("years")
                          ? whole_number_value(rule["years"], at + "years", 1, static_cast<int>(n))
                          : static_cast<int>(n);
    const double after = rule.contains("then") ? number_value(rule["then"], at + "then") : 0.0;

    years_of<n> out{};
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

// The reference's part of a block's schedule.
template <class schedule, std::size_t n>
year_series referenced_series(const nlohmann::json& part, std::string_view path,
                              std::string_view block, const schedule& source,
                              const std::array<schedule_part<schedule>, n>& parts)
{
    std::array<std::string_view, n> names{};
    std::string listed;
    for (std::size_t k = 0; k < n; ++k) {
        names[k] = parts[k].name;
        listed += (k == 0       ? "\""
                   : k + 1 == n ? " or \""
                                : ", \"") +
                  std::string(parts[k].name) + "\"";
    }
    const std::string at = std::string(path) + "." + std::string(block);
    const std::string name = text_value(part, at);
    for (const schedule_part<schedule>& p : parts)
        if (name == p.name)
            return finite_years(source.*p.series, path, "the " + std::string(block) + "'s " + name);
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
    return referenced_series(part, path, "loan", *sources.loan, loan_parts);
}

year_series depreciation_series(const nlohmann::json& part, std::string_view path,
                                const series_sources& sources)
{
    if (sources.depreciation == nullptr)
        throw content_error(
            std::string(path) +
            ": refers to the depreciation, but the file has no \"depreciation\" block");
    return referenced_series(part, path, "depreciation", *sources.depreciation, depreciation_parts);
}

// Sums within sums, at most this deep: room for any file written by hand,
// and a bound on the reader's recursion for any text.
constexpr int deepest_sum = 16;

template <std::size_t n>
years_of<n> series_at(const nlohmann::json& value, std::string_view path,
                      const series_sources& sources, std::vector<rule_growth>* growths, int depth);

// Year by year, the terms added from the first to the last.
template <std::size_t n>
years_of<n> summed_series(const nlohmann::json& terms, std::string_view path,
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
    years_of<n> out{};
    for (std::size_t k = 0; k < terms.size(); ++k) {
        const years_of<n> term =
            series_at<n>(terms[k], at + "[" + std::to_string(k) + "]", sources, growths, depth + 1);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = k == 0 ? term[i] : out[i] + term[i];
    }
    return out;
}

template <std::size_t n>
years_of<n> series_at(const nlohmann::json& value, std::string_view path,
                      const series_sources& sources, std::vector<rule_growth>* growths, int depth)
{
    if (value.is_array()) return listed_series<n>(value, path);
    if (value.is_object()) {
        // A sum or a reference is its one key alone: any other key beside it
        // is the one that does not belong.
        for (const std::string_view form : {"sum", "loan", "depreciation"}) {
            if (!value.contains(form)) continue;
            for (const auto& [key, ignored] : value.items())
                if (key != form)
                    throw content_error(std::string(path) + ": unknown key '" + key +
                                        "' beside \"" + std::string(form) +
                                        "\", which stands alone");
            if (form == "sum")
                return finite_years(summed_series<n>(value["sum"], path, sources, growths, depth),
                                    path, "the sum");
            // The schedules run over the scenario's thirty years only, and
            // follow from the property's own figures.
            if (n != PROPSIM_YEAR_COUNT || sources.of_property)
                throw content_error(std::string(path) +
                                    ": a list or a rule; a property's series cannot refer to the "
                                    "loan or the depreciation");
            if constexpr (n == PROPSIM_YEAR_COUNT) {
                if (form == "loan") return loan_series(value["loan"], path, sources);
                return depreciation_series(value["depreciation"], path, sources);
            }
        }
        return finite_years(rule_series<n>(value, path, growths), path, "the rule's value");
    }
    throw content_error(std::string(path) + ": expected " + std::to_string(PROPSIM_YEAR_COUNT) +
                        " numbers or a rule such as " + rule_example + ", found " +
                        describe_value(value));
}

}  // namespace

year_series finite_series(const year_series& series, std::string_view path, std::string_view what)
{
    return finite_years(series, path, what);
}

double finite_number(double value, std::string_view path, std::string_view what)
{
    if (!std::isfinite(value))
        throw content_error(std::string(path) + ": " + std::string(what) + not_finite);
    return value;
}

year_series series_value(const nlohmann::json& value, std::string_view path,
                         const series_sources& sources, std::vector<rule_growth>* growths)
{
    return series_at<PROPSIM_YEAR_COUNT>(value, path, sources, growths, 0);
}

series_with_next_year series_value_with_next_year(const nlohmann::json& value,
                                                  std::string_view path,
                                                  std::vector<rule_growth>* growths)
{
    return series_at<PROPSIM_YEAR_COUNT + 1>(value, path, {nullptr, nullptr, true}, growths, 0);
}

}  // namespace propsim_tools
