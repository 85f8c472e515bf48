#include "financing_json.h"

#include <cmath>
#include <string>

#include "closest_name.h"
#include "json_values.h"

namespace propsim_tools {
namespace {

using nlohmann::json;

// The block is an object of its members, each required one present.
template <std::size_t n>
void check_block(const json& value, std::string_view path,
                 const std::array<block_member, n>& members, std::string_view example)
{
    if (!value.is_object())
        throw content_error(std::string(path) + ": expected an object such as " +
                            std::string(example) + ", found " + describe_value(value));
    std::array<std::string_view, n> names{};
    for (std::size_t k = 0; k < n; ++k) names[k] = members[k].name;
    for (const auto& [key, ignored] : value.items()) {
        bool known = false;
        for (const std::string_view k : names) known = known || key == k;
        if (!known)
            throw content_error(std::string(path) + ": unknown key '" + key + "'; did you mean '" +
                                std::string(closest_name(key, names)) + "'?");
    }
    for (const block_member& m : members)
        if (m.required && !value.contains(m.name))
            throw content_error(std::string(path) + ": missing \"" + std::string(m.name) +
                                "\", e.g. " + std::string(example));
}

constexpr std::string_view loan_example =
    R"({"amount": 1680000, "rate": 0.065, "years": 25, "payments_per_year": 12})";
constexpr std::string_view depreciation_example = R"({"basis": 1920000, "years": 39})";

// Long enough for any loan; a bound on the work of a schedule.
constexpr double longest_term = 1000.0;

}  // namespace

loan_terms loan_value(const json& value, std::string_view path)
{
    check_block(value, path, loan_members, loan_example);
    const std::string at = std::string(path) + ".";
    loan_terms loan;
    loan.amount = number_value(value["amount"], at + "amount");
    loan.rate = number_value(value["rate"], at + "rate");
    loan.years = number_value(value["years"], at + "years");
    if (value.contains("payments_per_year"))
        loan.payments_per_year =
            whole_number_value(value["payments_per_year"], at + "payments_per_year", 1, 366);
    if (!(loan.rate / loan.payments_per_year > -1.0))
        throw content_error(at + "rate: a fraction per year such as 0.065, above -" +
                            std::to_string(loan.payments_per_year) + ", found " +
                            value["rate"].dump());
    const double periods = loan.years * loan.payments_per_year;
    if (!(loan.years > 0.0 && loan.years <= longest_term) || periods != std::round(periods))
        throw content_error(at +
                            "years: the term in years, above 0 and at most 1000, that makes "
                            "a whole number of payments at " +
                            std::to_string(loan.payments_per_year) + " a year; found " +
                            value["years"].dump());
    return loan;
}

depreciation_terms depreciation_value(const json& value, std::string_view path)
{
    check_block(value, path, depreciation_members, depreciation_example);
    const std::string at = std::string(path) + ".";
    depreciation_terms d;
    d.basis = number_value(value["basis"], at + "basis");
    d.years = number_value(value["years"], at + "years");
    if (!(d.years > 0.0 && d.years <= longest_term))
        throw content_error(at +
                            "years: the years of the write-off, above 0 and at most 1000 "
                            "(27.5: half a year in year 28), found " +
                            value["years"].dump());
    return d;
}

nlohmann::ordered_json loan_json(const loan_terms& loan)
{
    return {{"amount", loan.amount},
            {"rate", loan.rate},
            {"years", loan.years},
            {"payments_per_year", loan.payments_per_year}};
}

nlohmann::ordered_json depreciation_json(const depreciation_terms& depreciation)
{
    return {{"basis", depreciation.basis}, {"years", depreciation.years}};
}

}  // namespace propsim_tools
