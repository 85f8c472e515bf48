#include "base_case.h"

#include "projection.h"

namespace propsim {

void project_base_case(const scenario_record& master, propsim_projection& out)
{
    const shock_factors<double> as_it_stands{1.0, 1.0, 1.0, 1.0};
    out.initial_investment = compute_initial_investment(master, as_it_stands);
    double balance = master.initial_reserve;
    double carried_loss = 0.0;
    for (int i = 0; i < YEAR_COUNT; ++i) {
        const held_year<double> y = hold_year(master, as_it_stands, i, balance, carried_loss);
        balance = y.reserve_end;
        carried_loss = y.suspended_loss;
        out.effective_income[i] = y.effective_income;
        out.reserve_end[i] = y.reserve_end;
        out.reserve_interest[i] = y.reserve_interest;
        out.reserve_change[i] = y.reserve_change;
        out.cash_before_reserve[i] = y.cash_before_reserve;
        out.before_tax_cash_flow[i] = y.before_tax_cash_flow;
        out.taxable_income[i] = y.taxable_income;
        out.suspended_loss[i] = y.suspended_loss;
        out.income_tax[i] = y.income_tax;
        out.after_tax_cash_flow[i] = y.after_tax_cash_flow;

        const year_end_sale<double> e = sell_at_year_end(master, as_it_stands, i, y);
        out.adjusted_basis[i] = e.adjusted_basis;
        out.sale_gain[i] = e.sale_gain;
        out.sale_tax_saving[i] = e.sale_tax_saving;
        out.sale_tax[i] = e.sale_tax;
        out.before_tax_proceeds[i] = e.before_tax_proceeds;
        out.after_tax_proceeds[i] = e.after_tax_proceeds;
        out.selling_cost[i] = e.selling_cost;
    }
}

}  // namespace propsim
