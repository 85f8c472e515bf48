#include "plausibility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>

#include <nlohmann/json.hpp>

#include "number_format.h"
#include "scenario_fields.h"

namespace propsim_tools {
namespace {

using propsim_tables::field_kind;
using propsim_tables::field_unit;

constexpr double highest_plausible_growth = 0.5;        // a year
constexpr double highest_plausible_selling_cost = 0.2;  // of the value

// Amounts that may be negative by design: a negative floor deducts a
// limited loss every year, and an adjustment of the sale tax goes either way.
constexpr std::array<double scenario_input::*, 1> signed_numbers{&scenario_input::taxable_floor};
constexpr std::array<year_series scenario_input::*, 1> signed_series{
    &scenario_input::sale_tax_adjustment};

std::string short_number(double v)
{
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.6g", v);
    return buffer.data();
}

// "8 means 800%; did you mean 0.08?"
std::string percentage_message(double v)
{
    return short_number(v) + " means " + short_number(v * 100.0) + "%; did you mean " +
           short_number(v / 100.0) + "?";
}

// The fields a volatility scales are shocked by it: every volatility is
// named by some field's shock.
std::set<std::string_view> volatility_names()
{
    std::set<std::string_view> names;
    for (const auto& row : propsim_tables::scenario_fields)
        if (row.shocked_by != propsim_tables::shock_source::none)
            names.insert(propsim_tables::volatility_name(row.shocked_by));
    return names;
}

template <class Member, std::size_t n>
bool among(Member m, const std::array<Member, n>& list)
{
    return std::find(list.begin(), list.end(), m) != list.end();
}

struct checker {
    const scenario_input& s;
    std::vector<plausibility_warning> out;

    void warn(std::string field, std::string message)
    {
        out.push_back({std::move(field), std::move(message)});
    }

    void number(const scenario_field& f, double scenario_input::*m,
                const std::set<std::string_view>& volatilities)
    {
        const double v = s.*m;
        const field_unit unit = f.input->unit;
        if (volatilities.count(f.name) != 0) {
            if (v > 1.0)
                warn(std::string(f.name), percentage_message(v) +
                                              " (a volatility of 1 already lets a shock of "
                                              "one standard deviation double the value or wipe "
                                              "it out)");
        } else if (unit == field_unit::rate || unit == field_unit::factor) {
            if (v > 1.0) warn(std::string(f.name), percentage_message(v));
            else if (m == &scenario_input::selling_cost_rate && v > highest_plausible_selling_cost)
                warn(std::string(f.name), format_percent(v, 1) +
                                              " of the sale price goes to selling costs; "
                                              "usual costs are well below 20%");
        } else if (unit == field_unit::amount && !among(m, signed_numbers)) {
            if (m == &scenario_input::purchase_price && !(v > 0.0))
                warn(std::string(f.name),
                     "a price of " + format_amount(v) + "; the price paid is above 0");
            else if (v < 0.0)
                warn(std::string(f.name), format_amount(v) +
                                              " is negative; it is an amount paid or received, "
                                              "written as a positive number");
        }
    }

    void series(const scenario_field& f, year_series scenario_input::*m)
    {
        if (f.input->unit != field_unit::amount || among(m, signed_series)) return;
        const year_series& values = s.*m;
        const auto negative =
            std::find_if(values.begin(), values.end(), [](double v) { return v < 0.0; });
        if (negative != values.end())
            warn(std::string(f.name), "year " + std::to_string(negative - values.begin() + 1) +
                                          " is " + format_amount(*negative) +
                                          "; its amounts are written as positive numbers");
    }

    void loan()
    {
        const double bought = s.purchase_price + s.acquisition_cost + s.financing_cost;
        if (s.loan_amount > bought)
            warn("loan_amount", format_amount(s.loan_amount) +
                                    " is more than the price and its costs (" +
                                    format_amount(bought) + "); is a digit too many?");
        if (s.loan && s.loan->rate > 1.0) warn("loan.rate", percentage_message(s.loan->rate));
        if (!(s.loan_amount > 0.0) && !s.loan) return;

        const year_series& debt = s.debt_balance;
        double before = s.loan ? s.loan->amount : s.loan_amount;
        for (int i = 0; i < PROPSIM_YEAR_COUNT; ++i) {
            if (debt[i] > before) {
                warn("debt_balance", "rises to " + format_amount(debt[i]) + " in year " +
                                         std::to_string(i + 1) + " from " + format_amount(before) +
                                         (i == 0 ? " borrowed" : " the year before") +
                                         ", while a loan is paid down; " +
                                         (s.loan ? "did you mean {\"loan\": \"balance\"}?"
                                                 : "is it the balance at each year's end?"));
                break;
            }
            before = debt[i];
        }
        const int sale = s.holding_years - 1;
        if (s.loan && s.holding_years > s.loan->years && sale >= 0 && debt[sale] > 0.0)
            warn("debt_balance", format_amount(debt[sale]) +
                                     " is still owed at the sale after year " +
                                     std::to_string(s.holding_years) + ", past the loan's " +
                                     short_number(s.loan->years) +
                                     "-year term; did you mean {\"loan\": \"balance\"}?");
    }

    // The growth of every rule the series were written with, sums included.
    void growth(const nlohmann::json& value, const std::string& path)
    {
        if (!value.is_object()) return;
        if (value.contains("sum") && value["sum"].is_array())
            for (std::size_t k = 0; k < value["sum"].size(); ++k)
                growth(value["sum"][k], path + ".sum[" + std::to_string(k) + "]");
        if (value.contains("growth") && value["growth"].is_number()) {
            const double g = value["growth"].get<double>();
            if (g > highest_plausible_growth)
                warn(path + ".growth",
                     short_number(g) + " means " + short_number(g * 100.0) + "% a year; " +
                         (g > 1.0 ? "did you mean " + short_number(g / 100.0) + "?"
                                  : "is the growth meant, year after year?"));
        }
    }
};

}  // namespace

std::vector<plausibility_warning> plausibility_warnings_from_document(
    const scenario_input& scenario, const nlohmann::json& document)
{
    checker c{scenario, {}};
    const std::set<std::string_view> volatilities = volatility_names();
    for (const scenario_field& f : scenario_fields()) {
        if (f.input == nullptr || f.input->kind == field_kind::whole) continue;
        if (const auto* m = std::get_if<double scenario_input::*>(&f.member))
            c.number(f, *m, volatilities);
        else if (const auto* m = std::get_if<year_series scenario_input::*>(&f.member))
            c.series(f, *m);
    }
    c.loan();
    if (document.is_object())
        for (const scenario_field& f : scenario_fields())
            if (std::holds_alternative<year_series scenario_input::*>(f.member) &&
                document.contains(f.name))
                c.growth(document[f.name], std::string(f.name));
    // The analyst's series of a property description, where it has them.
    if (document.is_object() && document.contains("property") && document["property"].is_object())
        for (const auto& [member, value] : document["property"].items())
            c.growth(value, "property." + member);
    return std::move(c.out);
}

}  // namespace propsim_tools
