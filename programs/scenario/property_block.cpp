#include "property_block.h"

#include <string>

#include <nlohmann/json.hpp>

#include "json_values.h"

namespace propsim_tools {
namespace {

using nlohmann::json;

constexpr std::string_view property_example =
    R"({"rent": {"start": 264000, "growth": 0.03}, "operating_expenses": )"
    R"({"start": 96000, "growth": 0.03}, "exit_cap_rate": 0.065})";

// A member's series; absent, none. `next_year`: the rule carried on a year.
series_with_next_year analyst_series(const json& block, std::string_view member,
                                     std::string_view path, bool next_year,
                                     std::vector<rule_growth>* growths)
{
    if (!block.contains(member)) return {};
    const std::string at = std::string(path) + "." + std::string(member);
    if (next_year) return series_value_with_next_year(block[member], at, growths);
    const year_series thirty = series_value(block[member], at, {nullptr, nullptr, true}, growths);
    series_with_next_year out{};
    for (std::size_t i = 0; i < thirty.size(); ++i) out[i] = thirty[i];
    return out;
}

// A share from 0 to 1.
double share_value(const json& value, const std::string& path, std::string_view example)
{
    const double share = number_value(value, path);
    if (!(share >= 0.0 && share <= 1.0))
        throw content_error(path + ": a share from 0 to 1 such as " + std::string(example) +
                            ", found " + value.dump());
    return share;
}

}  // namespace

property_terms property_value(const json& value, std::string_view path,
                              std::vector<rule_growth>* growths)
{
    check_block(value, path, property_members, property_example);
    const std::string at = std::string(path) + ".";
    if (value.contains("exit_cap_rate") == value.contains("value"))
        throw content_error(std::string(path) +
                            ": the market value follows either \"exit_cap_rate\" (0.065) or "
                            "\"value\" (a series), not both");
    property_terms p;
    if (value.contains("exit_cap_rate")) {
        const double rate = number_value(value["exit_cap_rate"], at + "exit_cap_rate");
        if (!(rate > 0.0))
            throw content_error(at + "exit_cap_rate: a rate above 0 such as 0.065, found " +
                                value["exit_cap_rate"].dump());
        p.exit_cap_rate = rate;
    } else {
        p.value = series_value(value["value"], at + "value", {nullptr, nullptr, true}, growths);
    }
    const bool next_year = p.exit_cap_rate.has_value();
    p.rent = analyst_series(value, "rent", path, next_year, growths);
    p.other_income = analyst_series(value, "other_income", path, next_year, growths);
    if (value.contains("vacancy") && value["vacancy"].is_number())
        p.vacancy.fill(share_value(value["vacancy"], at + "vacancy", "0.05"));
    else p.vacancy = analyst_series(value, "vacancy", path, next_year, growths);
    p.operating_expenses = analyst_series(value, "operating_expenses", path, next_year, growths);
    p.capital_reserve = analyst_series(value, "capital_reserve", path, next_year, growths);
    if (value.contains("land_share"))
        p.land_share = share_value(value["land_share"], at + "land_share", "0.2");
    return p;
}

}  // namespace propsim_tools
