#include "financing_json.h"

#include <cmath>
#include <string>
#include <vector>

#include "closest_name.h"
#include "json_values.h"
#include "series_rule.h"

namespace propsim_tools {
namespace {

using nlohmann::json;

constexpr std::string_view loan_example =
    R"({"amount": 1680000, "rate": 0.065, "years": 25, "payments_per_year": 12})";
constexpr std::string_view depreciation_example = R"({"basis": 1920000, "years": 39})";

// Long enough for any loan; a bound on the work of a schedule.
constexpr double longest_term = 1000.0;

}  // namespace

void check_block(const json& value, std::string_view path, std::span<const block_member> members,
                 std::string_view example)
{
    if (!value.is_object())
        throw content_error(std::string(path) + ": expected an object such as " +
                            std::string(example) + ", found " + describe_value(value));
    std::vector<std::string_view> names;
    for (const block_member& m : members) names.push_back(m.name);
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

loan_terms loan_value(const json& value, std::string_view path, double purchase_price)
{
    check_block(value, path, loan_members, loan_example);
    const std::string at = std::string(path) + ".";
    if (value.contains("amount") == value.contains("ltv"))
        throw content_error(std::string(path) +
                            ": the loan has either \"amount\" or \"ltv\" (a share of the "
                            "purchase price), e.g. " +
                            std::string(loan_example));
    loan_points(value, path);  // refused here, as part of the block
    loan_terms loan;
    if (value.contains("amount")) {
        loan.amount = number_value(value["amount"], at + "amount");
    } else {
        const double ltv = number_value(value["ltv"], at + "ltv");
        loan.amount =
            finite_number(ltv * purchase_price, at + "ltv", "the amount, ltv x purchase_price,");
    }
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

std::optional<double> loan_points(const json& value, std::string_view path)
{
    if (!value.contains("points")) return std::nullopt;
    const double points = number_value(value["points"], std::string(path) + ".points");
    if (!(points >= 0.0 && points <= 1.0))
        throw content_error(std::string(path) +
                            ".points: the financing cost as a share of the amount, 0 to 1 "
                            "(0.01 is one point), found " +
                            value["points"].dump());
    return points;
}

depreciation_terms depreciation_value(const json& value, std::string_view path,
                                      std::optional<double> usual_basis)
{
    check_block(value, path, depreciation_members, depreciation_example);
    const std::string at = std::string(path) + ".";
    if (!value.contains("basis") && !usual_basis)
        throw content_error(std::string(path) + ": missing \"basis\", e.g. " +
                            std::string(depreciation_example));
    depreciation_terms d;
    d.basis = value.contains("basis") ? number_value(value["basis"], at + "basis") : *usual_basis;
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
