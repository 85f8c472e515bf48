#include "scenario_fields.h"

#include <array>

namespace propsim_tools {
namespace {

using s = scenario_input;

const std::array<scenario_field, 40> fields{{
    {"gross_income", &s::gross_income, true},
    {"income_loss", &s::income_loss, true},
    {"market_value", &s::market_value, true},
    {"deductible_expense", &s::deductible_expense, true},
    {"cash_expense", &s::cash_expense, true},
    {"capital_addition", &s::capital_addition, true},
    {"interest_deduction", &s::interest_deduction, true},
    {"depreciation_deduction", &s::depreciation_deduction, true},
    {"amortization_deduction", &s::amortization_deduction, true},
    {"debt_balance", &s::debt_balance, true},
    {"purchase_price", &s::purchase_price, true},
    {"reserve_rate", &s::reserve_rate, true},
    {"initial_reserve", &s::initial_reserve, true},
    {"draw_for_shortfall", &s::draw_for_shortfall, true},
    {"draw_for_capital", &s::draw_for_capital, true},
    {"taxable_floor", &s::taxable_floor, true},
    {"income_tax_rate", &s::income_tax_rate, true},
    {"capital_gains_rate", &s::capital_gains_rate, true},
    {"recapture_rate", &s::recapture_rate, true},
    {"acquisition_cost", &s::acquisition_cost, true},
    {"selling_cost_rate", &s::selling_cost_rate, true},
    {"financing_cost", &s::financing_cost, true},
    {"loan_amount", &s::loan_amount, true},  // unless the file has a loan
    {"discount_rate", &s::discount_rate, true},
    {"reserved_a", &s::reserved_a, false},
    {"reserved_b", &s::reserved_b, false},
    {"holding_years", &s::holding_years, true},
    {"price_volatility", &s::price_volatility, true},
    {"value_volatility", &s::value_volatility, true},
    {"income_volatility", &s::income_volatility, true},
    {"loss_volatility", &s::loss_volatility, true},
    {"measure", &s::measure, false},
    {"basis_reduction_a", &s::basis_reduction_a, true},
    {"basis_reduction_b", &s::basis_reduction_b, true},
    {"sale_tax_adjustment", &s::sale_tax_adjustment, true},
    {"name", &s::name, false},
    {"description", &s::description, false},
    {"currency", &s::currency, false},
    {"loan", &s::loan, false},
    {"depreciation", &s::depreciation, false},
}};

}  // namespace

std::span<const scenario_field> scenario_fields() { return fields; }

const scenario_field* find_scenario_field(std::string_view name)
{
    for (const scenario_field& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

}  // namespace propsim_tools
