#include "projection.h"

namespace propsim {

void projection_record::project_years(const scenario_record& projected)
{
    scenario = &projected;
    const shock_factors<double> as_it_stands{1.0, 1.0, 1.0, 1.0};
    initial_investment = compute_initial_investment(projected, as_it_stands);
    double balance = projected.initial_reserve;
    double carried_loss = 0.0;
    for (int i = 0; i < YEAR_COUNT; ++i) {
        const held_year<double> y = hold_year(projected, as_it_stands, i, balance, carried_loss);
        balance = y.reserve_end;
        carried_loss = y.suspended_loss;
        effective_income[i] = y.effective_income;
        reserve_interest[i] = y.reserve_interest;
        cash_before_reserve[i] = y.cash_before_reserve;
        reserve_change[i] = y.reserve_change;
        reserve_end[i] = y.reserve_end;
        taxable_income[i] = y.taxable_income;
        suspended_loss[i] = y.suspended_loss;
        income_tax[i] = y.income_tax;
        after_tax_cash_flow[i] = y.after_tax_cash_flow;
        before_tax_cash_flow[i] = y.before_tax_cash_flow;

        const year_end_sale<double> e = sell_at_year_end(projected, as_it_stands, i, y);
        selling_cost[i] = e.selling_cost;
        adjusted_basis[i] = e.adjusted_basis;
        sale_gain[i] = e.sale_gain;
        sale_tax_saving[i] = e.sale_tax_saving;
        sale_tax[i] = e.sale_tax;
        before_tax_proceeds[i] = e.before_tax_proceeds;
        after_tax_proceeds[i] = e.after_tax_proceeds;
    }
}

}  // namespace propsim
