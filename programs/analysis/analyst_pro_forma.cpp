#include "analyst_pro_forma.h"

#include <cstddef>
#include <stdexcept>
#include <string>

#include "financing.h"

namespace propsim_tools {
namespace {

// The place of a row by its key; a key of no row is this file's fault.
template <std::size_t n>
std::size_t at(const std::array<analyst_row, n>& rows, std::string_view key)
{
    for (std::size_t k = 0; k < n; ++k)
        if (rows[k].key == key) return k;
    throw std::logic_error("no pro forma row " + std::string(key));
}

template <std::size_t n>
struct row_setter {
    std::array<figure, n>& figures;
    const std::array<analyst_row, n>& rows;
    figure& operator[](std::string_view key) { return figures[at(rows, key)]; }
};

// The part of the tax on a sale that falls on the recapture base c, by the
// case of the sale's rule: none for a first-year sale or a loss (all at the
// income rate), all of it for a gain within the base, and otherwise c at the
// rate the rule applied (the recapture rate, or the income rate where the
// whole gain at that rate was the lower tax).
double recapture_part(const scenario_input& s, const propsim_projection& p, int i)
{
    const double gain = p.sale_gain[i];
    if (i == 0 || gain < 0.0) return 0.0;
    const double base = s.basis_reduction_b[i] + s.basis_reduction_a[i];
    if (!(base < gain)) return p.sale_tax[i];
    const double split = s.recapture_rate * base + (gain - base) * s.capital_gains_rate;
    return s.income_tax_rate * gain > split ? s.recapture_rate * base : s.income_tax_rate * base;
}

}  // namespace

analyst_pro_forma make_analyst_pro_forma(const scenario_input& s, const propsim_projection& p,
                                         bool after_tax, figure npv, figure irr)
{
    analyst_pro_forma out;
    out.after_tax = after_tax;
    const property_terms& property = *s.property;
    const loan_schedule loan = s.loan ? amortise(*s.loan) : loan_schedule{};
    for (int i = 0; i < PROPSIM_YEAR_COUNT; ++i) {
        row_setter<analyst_year_rows.size()> y{out.years[i], analyst_year_rows};
        y["potential_rent"] = property.rent[i];
        y["other_income"] = property.other_income[i];
        y["vacancy_loss"] = s.income_loss[i];
        y["effective_gross_income"] = p.effective_income[i];
        y["operating_expenses"] = s.deductible_expense[i];
        const double noi = p.effective_income[i] - s.deductible_expense[i];
        y["net_operating_income"] = noi;
        y["capital_reserve"] = s.capital_addition[i];
        y["debt_service"] = loan.payment[i];
        y["interest"] = loan.interest[i];
        y["principal"] = loan.principal[i];
        y["cash_flow_before_tax"] = p.before_tax_cash_flow[i];
        y["taxable_income"] = p.taxable_income[i];
        y["income_tax"] = p.income_tax[i];
        y["cash_flow_after_tax"] = p.after_tax_cash_flow[i];
        if (loan.payment[i] > 0.0) y["dscr"] = noi / loan.payment[i];
    }

    const int sold = s.holding_years - 1;
    row_setter<analyst_sale_rows.size()> sale{out.sale, analyst_sale_rows};
    sale["sale_price"] = s.market_value[sold];
    sale["selling_costs"] = p.selling_cost[sold];
    sale["loan_payoff"] = s.debt_balance[sold];
    sale["reserve_paid_out"] = p.reserve_end[sold];
    sale["before_tax_proceeds"] = p.before_tax_proceeds[sold];
    sale["tax_on_sale"] = p.sale_tax[sold];
    const double recapture = recapture_part(s, p, sold);
    sale["recapture_tax"] = recapture;
    sale["gain_tax"] = p.sale_tax[sold] - recapture;
    sale["sale_tax_saving"] = p.sale_tax_saving[sold];
    sale["after_tax_proceeds"] = p.after_tax_proceeds[sold];

    row_setter<analyst_metric_rows.size()> m{out.metrics, analyst_metric_rows};
    const double first_noi = *out.years[0][at(analyst_year_rows, "net_operating_income")];
    m["going_in_cap_rate"] = first_noi / s.purchase_price;
    m["cash_on_cash"] = p.before_tax_cash_flow[0] / p.initial_investment;
    for (int i = 0; i <= sold; ++i) {
        const figure dscr = out.years[i][at(analyst_year_rows, "dscr")];
        figure& lowest = m["dscr_min"];
        if (dscr && (!lowest || *dscr < *lowest)) lowest = dscr;
    }
    double received = 0.0;
    for (int i = 0; i <= sold; ++i)
        received += after_tax ? p.after_tax_cash_flow[i] : p.before_tax_cash_flow[i];
    received += after_tax ? p.after_tax_proceeds[sold] : p.before_tax_proceeds[sold];
    m["equity_multiple"] = received / p.initial_investment;
    m["npv"] = npv;
    m["irr"] = irr;
    return out;
}

}  // namespace propsim_tools
