#include "property_rules.h"

#include <array>

namespace propsim_tools {
namespace {

using p = const property_sources&;
using y = std::size_t;

double gross_income(const property_terms& t, y i) { return t.rent[i] + t.other_income[i]; }
double income_loss(const property_terms& t, y i) { return t.vacancy[i] * t.rent[i]; }

const std::array<derived_input, 15> rules{{
    {"gross_income", "property.rent + property.other_income",
     [](p s, y i) { return gross_income(s.property, i); }, nullptr},
    {"income_loss", "property.vacancy x property.rent",
     [](p s, y i) { return income_loss(s.property, i); }, nullptr},
    {"market_value",
     "the next year's net operating income / property.exit_cap_rate, or property.value",
     [](p s, y i) {
         return s.property.exit_cap_rate
                    ? net_operating_income(s.property, i + 1) / *s.property.exit_cap_rate
                    : (*s.property.value)[i];
     },
     nullptr},
    {"deductible_expense", "property.operating_expenses",
     [](p s, y i) { return s.property.operating_expenses[i]; }, nullptr},
    {"cash_expense", "property.operating_expenses + the loan's payments",
     [](p s, y i) { return s.property.operating_expenses[i] + s.loan.payment[i]; }, nullptr},
    {"capital_addition", "property.capital_reserve",
     [](p s, y i) { return s.property.capital_reserve[i]; }, nullptr},
    {"interest_deduction", "the loan's interest", [](p s, y i) { return s.loan.interest[i]; },
     nullptr},
    {"depreciation_deduction", "the depreciation's amount",
     [](p s, y i) { return s.depreciation.amount[i]; }, nullptr},
    {"amortization_deduction", "financing_cost spread evenly over the loan's years",
     [](p s, y i) { return s.amortization.amount[i]; }, nullptr},
    {"debt_balance", "the loan's balance", [](p s, y i) { return s.loan.balance[i]; }, nullptr},
    {"basis_reduction_a", "the depreciation's running total",
     [](p s, y i) { return s.depreciation.total[i]; }, nullptr},
    {"basis_reduction_b", "0", [](p, y) { return 0.0; }, nullptr},
    {"sale_tax_adjustment", "0", [](p, y) { return 0.0; }, nullptr},
    {"financing_cost", "loan.points x the loan's amount (0 without points)", nullptr,
     [](p s) { return s.financing_cost; }},
    {"loan_amount", "loan.amount, or loan.ltv x purchase_price (0 without a loan)", nullptr,
     [](p s) { return s.loan_amount; }},
}};

}  // namespace

double net_operating_income(const property_terms& t, std::size_t i)
{
    return (gross_income(t, i) - income_loss(t, i)) - t.operating_expenses[i];
}

std::span<const derived_input> derived_inputs() { return rules; }

const derived_input* find_derived_input(std::string_view field)
{
    for (const derived_input& r : rules)
        if (r.field == field) return &r;
    return nullptr;
}

}  // namespace propsim_tools
