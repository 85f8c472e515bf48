#include "reference/projection.h"

namespace propsim::reference {

void projection_record::project_years(const scenario_record& projected)
{
    scenario = &projected;
    double balance = projected.initial_reserve;
    double carried_loss = 0.0;
    compute_initial_investment();
    for (int i = 0; i < propsim::YEAR_COUNT; ++i) {
        compute_effective_income(i);
        compute_reserve_interest(i, balance);
        compute_cash_before_reserve(i);
        compute_reserve_change(i, balance);
        compute_reserve_end(i, balance);
        balance = reserve_end[i];
        compute_taxable_income(i, carried_loss);
        compute_income_tax(i);
        compute_cash_flows(i);
        carried_loss = suspended_loss[i];
        compute_adjusted_basis(i);
        compute_sale_gain(i);
        compute_sale_tax_saving(i);
        compute_sale_tax(i);
        compute_sale_proceeds(i);
    }
}

void projection_record::compute_initial_investment()
{
    const scenario_record& s = *scenario;
    initial_investment = s.initial_reserve + s.purchase_price + s.financing_cost +
                         s.acquisition_cost - s.loan_amount;
}

void projection_record::compute_effective_income(int i)
{
    effective_income[i] = scenario->gross_income[i] - scenario->income_loss[i];
}

void projection_record::compute_reserve_interest(int i, double start_balance)
{
    reserve_interest[i] = scenario->reserve_rate * start_balance;
}

void projection_record::compute_cash_before_reserve(int i)
{
    const scenario_record& s = *scenario;
    cash_before_reserve[i] =
        effective_income[i] - s.cash_expense[i] - s.capital_addition[i] + reserve_interest[i];
}

void projection_record::compute_reserve_change(int i, double start_balance)
{
    const scenario_record& s = *scenario;
    const double shortfall_term = s.draw_for_shortfall * cash_before_reserve[i];
    const double capital_term = (-s.capital_addition[i]) * s.draw_for_capital;
    double smaller;
    if (capital_term > shortfall_term) {
        smaller = shortfall_term;
    } else {
        smaller = capital_term;
    }
    if (-start_balance > smaller) {
        reserve_change[i] = -start_balance;
    } else {
        reserve_change[i] = smaller;
    }
}

void projection_record::compute_reserve_end(int i, double start_balance)
{
    reserve_end[i] = reserve_change[i] + start_balance;
}

void projection_record::compute_taxable_income(int i, double carried_loss)
{
    const scenario_record& s = *scenario;
    const double year_amount = effective_income[i] - s.deductible_expense[i] -
                               s.interest_deduction[i] - s.depreciation_deduction[i] -
                               s.amortization_deduction[i] + reserve_interest[i];
    const double with_loss = year_amount + carried_loss;
    if (s.taxable_floor < with_loss) {
        taxable_income[i] = with_loss;
        suspended_loss[i] = 0.0;
    } else {
        taxable_income[i] = s.taxable_floor;
        suspended_loss[i] = carried_loss + (year_amount - s.taxable_floor);
    }
}

void projection_record::compute_income_tax(int i)
{
    income_tax[i] = taxable_income[i] * scenario->income_tax_rate;
}

void projection_record::compute_cash_flows(int i)
{
    after_tax_cash_flow[i] = cash_before_reserve[i] - income_tax[i] - reserve_change[i];
    before_tax_cash_flow[i] = cash_before_reserve[i] - reserve_change[i];
}

void projection_record::compute_adjusted_basis(int i)
{
    const scenario_record& s = *scenario;
    selling_cost[i] = s.market_value[i] * s.selling_cost_rate;
    adjusted_basis[i] = selling_cost[i] + (s.acquisition_cost + s.purchase_price) +
                        s.cumulative_capital[i] - s.basis_reduction_b[i] - s.basis_reduction_a[i];
}

void projection_record::compute_sale_gain(int i)
{
    sale_gain[i] = scenario->market_value[i] - adjusted_basis[i];
}

void projection_record::compute_sale_tax_saving(int i)
{
    sale_tax_saving[i] =
        (scenario->unamortized_cost[i] - suspended_loss[i]) * scenario->income_tax_rate;
}

void projection_record::compute_sale_tax(int i)
{
    const scenario_record& s = *scenario;
    const double gain = sale_gain[i];
    const double adjustment = s.sale_tax_adjustment[i];
    if (gain < 0.0 || i == 0) {
        sale_tax[i] = s.income_tax_rate * gain + adjustment;
        return;
    }
    const double recapture_base = s.basis_reduction_b[i] + s.basis_reduction_a[i];
    if (recapture_base < gain) {
        const double whole_at_income_rate = s.income_tax_rate * gain;
        const double split =
            s.recapture_rate * recapture_base + (gain - recapture_base) * s.capital_gains_rate;
        if (whole_at_income_rate > split) {
            sale_tax[i] = split + adjustment;
        } else {
            sale_tax[i] = whole_at_income_rate + adjustment;
        }
        return;
    }
    double lower_rate;
    if (s.income_tax_rate > s.recapture_rate) {
        lower_rate = s.recapture_rate;
    } else {
        lower_rate = s.income_tax_rate;
    }
    sale_tax[i] = gain * lower_rate + adjustment;
}

void projection_record::compute_sale_proceeds(int i)
{
    const scenario_record& s = *scenario;
    before_tax_proceeds[i] =
        s.market_value[i] - selling_cost[i] - s.debt_balance[i] + reserve_end[i];
    after_tax_proceeds[i] = before_tax_proceeds[i] - sale_tax[i] + sale_tax_saving[i];
}

}  // namespace propsim::reference
