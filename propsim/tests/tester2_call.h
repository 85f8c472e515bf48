// Calling tester2's 41 parameters from the two records of the seeded entry.
#pragma once

#include "propsim.h"

namespace propsim_test {

using tester2_fn = decltype(&tester2);

// tester2 (or a function of its type) called with the arguments of a seeded
// call: one scenario and its six output buffers.
inline double call_tester2(tester2_fn fn, const propsim_scenario& s, const propsim_outputs& o)
{
    return fn(s.gross_income, s.income_loss, s.market_value, s.deductible_expense, s.cash_expense,
              s.capital_addition, s.interest_deduction, s.depreciation_deduction,
              s.amortization_deduction, s.debt_balance, s.purchase_price, s.reserve_rate,
              s.initial_reserve, s.draw_for_shortfall, s.draw_for_capital, s.taxable_floor,
              s.income_tax_rate, s.capital_gains_rate, s.recapture_rate, s.acquisition_cost,
              s.selling_cost_rate, s.financing_cost, s.loan_amount, s.discount_rate, s.reserved_a,
              s.reserved_b, s.holding_years, s.price_volatility, s.value_volatility,
              s.income_volatility, s.loss_volatility, s.measure, o.trial_results,
              s.basis_reduction_a, s.basis_reduction_b, s.sale_tax_adjustment, o.bin_centres,
              o.bin_shares, o.failure_flag, o.percentiles, o.mean_result);
}

}  // namespace propsim_test
