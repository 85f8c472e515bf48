#include "measures.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "closest_name.h"
#include "number_format.h"

namespace propsim_tools {

std::string measure_number_range()
{
    return std::to_string(propsim_tables::first_measure) + " to " +
           std::to_string(propsim_tables::last_measure);
}

const measure_info* find_measure(int number) { return propsim_tables::find_measure(number); }

const measure_info* find_measure(std::string_view name_or_number)
{
    for (const measure_info& m : all_measures)
        if (m.name == name_or_number) return &m;
    int number = 0;
    const char* end = name_or_number.data() + name_or_number.size();
    const auto [rest, error] = std::from_chars(name_or_number.data(), end, number);
    if (error == std::errc{} && rest == end && !name_or_number.empty()) return find_measure(number);
    return nullptr;
}

std::string unknown_measure_message(std::string_view given, std::string_view also_known)
{
    std::vector<std::string_view> names;
    std::string known;
    for (const measure_info& m : all_measures) {
        names.push_back(m.name);
        known += (known.empty() ? "" : ", ") + std::string(m.name);
    }
    known += also_known.empty() ? " or " + measure_number_range()
                                : ", " + measure_number_range() + " or " + std::string(also_known);
    const auto near = close_name(given, names);
    return "unknown measure '" + std::string(given) + "'; known: " + known +
           (near ? " (did you mean " + std::string(*near) + "?)" : "");
}

std::optional<std::string> single_measure_option_problem(std::string_view option)
{
    if (option.empty() || find_measure(option) != nullptr) return std::nullopt;
    return "--measure: " + unknown_measure_message(option);
}

std::vector<const measure_info*> chosen_measures(std::string_view option,
                                                 std::optional<int> file_measure)
{
    std::vector<const measure_info*> out;
    if (option == "all") {
        for (const measure_info& m : all_measures) out.push_back(&m);
    } else if (!option.empty()) {
        out.push_back(find_measure(option));
    } else {
        out.push_back(find_measure(file_measure.value_or(default_measure)));
    }
    return out;
}

double poor_outcome_threshold(const measure_info& measure, double discount_rate)
{
    return measure.is_rate() ? discount_rate : 0.0;
}

std::string format_measure_value(std::optional<double> value, const measure_info& measure)
{
    if (!value) return "n/a";
    return measure.is_rate() ? format_percent(*value) : format_amount(*value);
}

std::string rate_precision_note()
{
    char points[32];
    std::snprintf(points, sizeof points, "%.6g", rate_search_precision * 100.0);
    return std::string("IRRs are found to within ") + points +
           " percentage points (the rate search's step): the last digit shown may be one off.";
}

}  // namespace propsim_tools
