// One trial's thirty-year projection: for every year, the results of holding
// the property through it and of selling it at its end.
//
// Every formula is evaluated in the order written, each operation rounded to a
// double. Every comparison is a plain IEEE comparison; when it is false (NaN
// on either side included) the "otherwise" branch is taken. The formulas are
// templates over one trial (double) or several side by side (lanes), with the
// same operations in the same order either way.
#pragma once

#include "lanes.h"
#include "scenario.h"

PROPSIM_LANES_BEGIN

namespace propsim {

// A trial's shocks, applied where the shocked inputs are read: its
// gross_income[i] is income x gross_income[i] of the master, its
// market_value[i] is value x market_value[i], and so on: the multiplication
// that shocking a copy of the record makes, so the same bits. All 1.0 for a
// record projected as it stands (1.0 x v is v).
template <class T>
struct shock_factors {
    T income;
    T loss;
    T value;
    T price;
};

// Holding the property through one year: its income, the reserve account,
// the taxable amount with the loss carried forward, the income tax and the
// cash flows.
template <class T>
struct held_year {
    T effective_income;
    T reserve_interest;
    T cash_before_reserve;
    T reserve_change;  // negative: drawn out of the reserve into the year's cash
    T reserve_end;     // the balance the next year starts from
    T taxable_income;
    T suspended_loss;  // carried into the next year, held as a negative amount
    T income_tax;
    T after_tax_cash_flow;
    T before_tax_cash_flow;
};

// Selling it at the end of that year: the selling cost and basis, the gain,
// the tax on it and the proceeds.
template <class T>
struct year_end_sale {
    T selling_cost;
    T adjusted_basis;
    T sale_gain;
    T sale_tax_saving;
    T sale_tax;
    T before_tax_proceeds;
    T after_tax_proceeds;
};

// The fourteen steps of a year's projection. Each reads the scenario (through
// the trial's shocks), the values written before it in the same year, and the
// two values carried in from the year before, and writes the fields it names.

// compute_initial_investment: equity paid in at the start.
template <class T>
PROPSIM_INLINE T compute_initial_investment(const scenario_record& s, const shock_factors<T>& f)
{
    const T price = f.price * s.purchase_price;
    return s.initial_reserve + price + s.financing_cost + s.acquisition_cost - s.loan_amount;
}

template <class T>
PROPSIM_INLINE void compute_effective_income(held_year<T>& y, const scenario_record& s,
                                             const shock_factors<T>& f, int i)
{
    y.effective_income = f.income * s.gross_income[i] - f.loss * s.income_loss[i];
}

// On the balance at the start of the year.
template <class T>
PROPSIM_INLINE void compute_reserve_interest(held_year<T>& y, const scenario_record& s,
                                             T start_balance)
{
    y.reserve_interest = s.reserve_rate * start_balance;
}

template <class T>
PROPSIM_INLINE void compute_cash_before_reserve(held_year<T>& y, const scenario_record& s, int i)
{
    y.cash_before_reserve =
        y.effective_income - s.cash_expense[i] - s.capital_addition[i] + y.reserve_interest;
}

// The smaller of the two terms, but a draw never takes more than the balance
// at the start of the year.
template <class T>
PROPSIM_INLINE void compute_reserve_change(held_year<T>& y, const scenario_record& s, int i,
                                           T start_balance)
{
    const T shortfall_term = static_cast<double>(s.draw_for_shortfall) * y.cash_before_reserve;
    const T capital_term =
        splat<T>((-s.capital_addition[i]) * static_cast<double>(s.draw_for_capital));
    const T smaller = pick(capital_term > shortfall_term, shortfall_term, capital_term);
    y.reserve_change = pick(-start_balance > smaller, -start_balance, smaller);
}

template <class T>
PROPSIM_INLINE void compute_reserve_end(held_year<T>& y, T start_balance)
{
    y.reserve_end = y.reserve_change + start_balance;
}

// The whole carried loss is used up as soon as the sum exceeds the floor;
// otherwise the year is taxed at the floor and the rest below it is carried on.
template <class T>
PROPSIM_INLINE void compute_taxable_income(held_year<T>& y, const scenario_record& s, int i,
                                           T carried_loss)
{
    const T year_amount = y.effective_income - s.deductible_expense[i] - s.interest_deduction[i] -
                          s.depreciation_deduction[i] - s.amortization_deduction[i] +
                          y.reserve_interest;
    const T with_loss = year_amount + carried_loss;
    const T floor = splat<T>(s.taxable_floor);
    const auto above_floor = floor < with_loss;
    y.taxable_income = pick(above_floor, with_loss, floor);
    y.suspended_loss = pick(above_floor, splat<T>(0.0), carried_loss + (year_amount - floor));
}

template <class T>
PROPSIM_INLINE void compute_income_tax(held_year<T>& y, const scenario_record& s)
{
    y.income_tax = y.taxable_income * s.income_tax_rate;
}

template <class T>
PROPSIM_INLINE void compute_cash_flows(held_year<T>& y)
{
    y.after_tax_cash_flow = y.cash_before_reserve - y.income_tax - y.reserve_change;
    y.before_tax_cash_flow = y.cash_before_reserve - y.reserve_change;
}

template <class T>
PROPSIM_INLINE void compute_adjusted_basis(year_end_sale<T>& e, const scenario_record& s,
                                           const shock_factors<T>& f, int i)
{
    const T market_value = f.value * s.market_value[i];
    const T price = f.price * s.purchase_price;
    e.selling_cost = market_value * s.selling_cost_rate;
    e.adjusted_basis = e.selling_cost + (s.acquisition_cost + price) + s.cumulative_capital[i] -
                       s.basis_reduction_b[i] - s.basis_reduction_a[i];
}

template <class T>
PROPSIM_INLINE void compute_sale_gain(year_end_sale<T>& e, const scenario_record& s,
                                      const shock_factors<T>& f, int i)
{
    e.sale_gain = f.value * s.market_value[i] - e.adjusted_basis;
}

// With this same year's carried loss.
template <class T>
PROPSIM_INLINE void compute_sale_tax_saving(year_end_sale<T>& e, const scenario_record& s, int i,
                                            const held_year<T>& y)
{
    e.sale_tax_saving = (s.unamortized_cost[i] - y.suspended_loss) * s.income_tax_rate;
}

// A first-year sale or one at a loss at the income rate; otherwise the gain up
// to the recapture base at the recapture rate and the rest at the gains rate,
// capped by the whole gain at the income rate; a gain not above the base at
// the lower of the income and recapture rates.
template <class T>
PROPSIM_INLINE void compute_sale_tax(year_end_sale<T>& e, const scenario_record& s, int i)
{
    const T gain = e.sale_gain;
    const double adjustment = s.sale_tax_adjustment[i];
    const T at_income_rate = s.income_tax_rate * gain + adjustment;
    if (i == 0) {
        e.sale_tax = at_income_rate;
        return;
    }
    const T recapture_base = splat<T>(s.basis_reduction_b[i] + s.basis_reduction_a[i]);
    const T whole_at_income_rate = s.income_tax_rate * gain;
    const T split =
        s.recapture_rate * recapture_base + (gain - recapture_base) * s.capital_gains_rate;
    const T above_base =
        pick(whole_at_income_rate > split, split, whole_at_income_rate) + adjustment;
    const double lower_rate =
        s.income_tax_rate > s.recapture_rate ? s.recapture_rate : s.income_tax_rate;
    const T within_base = gain * lower_rate + adjustment;
    e.sale_tax = pick(gain < splat<T>(0.0), at_income_rate,
                      pick(recapture_base < gain, above_base, within_base));
}

template <class T>
PROPSIM_INLINE void compute_sale_proceeds(year_end_sale<T>& e, const scenario_record& s,
                                          const shock_factors<T>& f, int i, const held_year<T>& y)
{
    e.before_tax_proceeds =
        f.value * s.market_value[i] - e.selling_cost - s.debt_balance[i] + y.reserve_end;
    e.after_tax_proceeds = e.before_tax_proceeds - e.sale_tax + e.sale_tax_saving;
}

// Year i held, from the reserve balance at its start and the loss carried
// into it.
template <class T>
PROPSIM_INLINE held_year<T> hold_year(const scenario_record& s, const shock_factors<T>& f, int i,
                                      T start_balance, T carried_loss)
{
    held_year<T> y;
    compute_effective_income(y, s, f, i);
    compute_reserve_interest(y, s, start_balance);
    compute_cash_before_reserve(y, s, i);
    compute_reserve_change(y, s, i, start_balance);
    compute_reserve_end(y, start_balance);
    compute_taxable_income(y, s, i, carried_loss);
    compute_income_tax(y, s);
    compute_cash_flows(y);
    return y;
}

// A sale at the end of year i, after hold_year of the same year.
template <class T>
PROPSIM_INLINE year_end_sale<T> sell_at_year_end(const scenario_record& s,
                                                 const shock_factors<T>& f, int i,
                                                 const held_year<T>& y)
{
    year_end_sale<T> e;
    compute_adjusted_basis(e, s, f, i);
    compute_sale_gain(e, s, f, i);
    compute_sale_tax_saving(e, s, i, y);
    compute_sale_tax(e, s, i);
    compute_sale_proceeds(e, s, f, i, y);
    return e;
}

// What a valuation of a holding period reads: the initial investment, the
// cash flows of its years and the proceeds of a sale at the end of its last,
// after tax or before tax as the measure asks.
template <class T>
struct holding_period {
    T initial_investment;
    T cash_flows[YEAR_COUNT];
    T sale_proceeds;
};

// Projects the master record under each of `count` sets of shocks over
// years 0 to years - 1, and the sale at the end of the last of them: the only
// values of the full projection that the valuation of those years reads,
// with the same bits (no year depends on a later one). The sets go year by
// year side by side: a year waits on the one before, through the reserve
// balance and the carried loss, and the other sets' years fill that wait.
// `years` lies in 1..YEAR_COUNT.
template <class T, int count>
PROPSIM_INLINE void project_holding_periods(const scenario_record& master,
                                            const shock_factors<T> (&f)[count], int years,
                                            bool after_tax, holding_period<T>* const (&out)[count])
{
    T balance[count];
    T carried_loss[count];
    held_year<T> y[count] = {};  // years >= 1 overwrites them
    for (int n = 0; n < count; ++n) {
        out[n]->initial_investment = compute_initial_investment(master, f[n]);
        balance[n] = splat<T>(master.initial_reserve);
        carried_loss[n] = splat<T>(0.0);
    }
    for (int i = 0; i < years; ++i) {
        for (int n = 0; n < count; ++n) {
            y[n] = hold_year(master, f[n], i, balance[n], carried_loss[n]);
            balance[n] = y[n].reserve_end;
            carried_loss[n] = y[n].suspended_loss;
            out[n]->cash_flows[i] =
                after_tax ? y[n].after_tax_cash_flow : y[n].before_tax_cash_flow;
        }
    }
    for (int n = 0; n < count; ++n) {
        const year_end_sale<T> sale = sell_at_year_end(master, f[n], years - 1, y[n]);
        out[n]->sale_proceeds = after_tax ? sale.after_tax_proceeds : sale.before_tax_proceeds;
    }
}

}  // namespace propsim

PROPSIM_LANES_END
