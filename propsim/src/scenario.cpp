#include "scenario.h"

namespace propsim {

bool has_all_series(const propsim_scenario& in)
{
    const double* const all[] = {
        in.gross_income,           in.income_loss,
        in.market_value,           in.deductible_expense,
        in.cash_expense,           in.capital_addition,
        in.interest_deduction,     in.depreciation_deduction,
        in.amortization_deduction, in.debt_balance,
        in.basis_reduction_a,      in.basis_reduction_b,
        in.sale_tax_adjustment,
    };
    for (const double* p : all)
        if (p == nullptr) return false;
    return true;
}

void build_scenario(scenario_record& out, const propsim_scenario& in)
{
    out.purchase_price = in.purchase_price;
    out.reserve_rate = in.reserve_rate;
    out.initial_reserve = in.initial_reserve;
    out.draw_for_shortfall = in.draw_for_shortfall;
    out.draw_for_capital = in.draw_for_capital;
    out.taxable_floor = in.taxable_floor;
    out.income_tax_rate = in.income_tax_rate;
    out.capital_gains_rate = in.capital_gains_rate;
    out.recapture_rate = in.recapture_rate;
    out.acquisition_cost = in.acquisition_cost;
    out.selling_cost_rate = in.selling_cost_rate;
    out.financing_cost = in.financing_cost;
    out.loan_amount = in.loan_amount;
    out.discount_rate = in.discount_rate;
    out.reserved_a = in.reserved_a;
    out.reserved_b = in.reserved_b;

    for (int i = 0; i < YEAR_COUNT; ++i) {
        out.gross_income[i] = in.gross_income[i];
        out.income_loss[i] = in.income_loss[i];
        out.market_value[i] = in.market_value[i];
        out.deductible_expense[i] = in.deductible_expense[i];
        out.cash_expense[i] = in.cash_expense[i];
        out.capital_addition[i] = in.capital_addition[i];
        out.interest_deduction[i] = in.interest_deduction[i];
        out.depreciation_deduction[i] = in.depreciation_deduction[i];
        out.amortization_deduction[i] = in.amortization_deduction[i];
        out.debt_balance[i] = in.debt_balance[i];
        out.basis_reduction_a[i] = in.basis_reduction_a[i];
        out.basis_reduction_b[i] = in.basis_reduction_b[i];
        out.sale_tax_adjustment[i] = in.sale_tax_adjustment[i];

        if (i == 0) {
            out.cumulative_capital[0] = out.capital_addition[0];
            out.cumulative_amortization[0] = out.amortization_deduction[0];
        } else {
            out.cumulative_capital[i] = out.cumulative_capital[i - 1] + out.capital_addition[i];
            out.cumulative_amortization[i] =
                out.cumulative_amortization[i - 1] + out.amortization_deduction[i];
        }
        out.unamortized_cost[i] = out.financing_cost - out.cumulative_amortization[i];
    }
}

}  // namespace propsim
