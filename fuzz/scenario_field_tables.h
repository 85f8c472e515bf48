// The fields of a propsim_scenario as tables, to go through them in a loop.
#pragma once

#include "propsim.h"

namespace fuzz {

inline constexpr int SERIES_COUNT = 13;

// The series of a scenario, in the order of the parameters (1 to 10, 34 to 36).
inline constexpr const double* propsim_scenario::*SERIES_FIELDS[SERIES_COUNT] = {
    &propsim_scenario::gross_income,           &propsim_scenario::income_loss,
    &propsim_scenario::market_value,           &propsim_scenario::deductible_expense,
    &propsim_scenario::cash_expense,           &propsim_scenario::capital_addition,
    &propsim_scenario::interest_deduction,     &propsim_scenario::depreciation_deduction,
    &propsim_scenario::amortization_deduction, &propsim_scenario::debt_balance,
    &propsim_scenario::basis_reduction_a,      &propsim_scenario::basis_reduction_b,
    &propsim_scenario::sale_tax_adjustment};

// The scalar doubles of a scenario.
inline constexpr double propsim_scenario::*SCALAR_FIELDS[] = {
    &propsim_scenario::purchase_price,    &propsim_scenario::reserve_rate,
    &propsim_scenario::initial_reserve,   &propsim_scenario::taxable_floor,
    &propsim_scenario::income_tax_rate,   &propsim_scenario::capital_gains_rate,
    &propsim_scenario::recapture_rate,    &propsim_scenario::acquisition_cost,
    &propsim_scenario::selling_cost_rate, &propsim_scenario::financing_cost,
    &propsim_scenario::loan_amount,       &propsim_scenario::discount_rate,
    &propsim_scenario::reserved_a,        &propsim_scenario::reserved_b,
    &propsim_scenario::price_volatility,  &propsim_scenario::value_volatility,
    &propsim_scenario::income_volatility, &propsim_scenario::loss_volatility};

}  // namespace fuzz
