// One trial's thirty-year projection: for every year, the results of holding
// the property through it and of selling it at its end.
#pragma once

#include "scenario.h"

namespace propsim {

struct projection_record {
    const scenario_record* scenario = nullptr;  // the scenario projected; not owned
    series effective_income;
    series reserve_end;
    series reserve_interest;
    series reserve_change;  // negative: drawn out of the reserve into the year's cash
    series cash_before_reserve;
    series before_tax_cash_flow;
    series taxable_income;
    series suspended_loss;  // loss carried out of the year, held as a negative amount
    series income_tax;
    series after_tax_cash_flow;
    double initial_investment = 0.0;
    series adjusted_basis;
    series sale_gain;
    series sale_tax_saving;
    series sale_tax;
    series before_tax_proceeds;
    series after_tax_proceeds;
    series selling_cost;

    // Projects the scenario over all thirty years, overwriting every field.
    void project_years(const scenario_record& projected);

    // The steps, in the order project_years runs them.
    void compute_initial_investment();
    void compute_effective_income(int year);
    void compute_reserve_interest(int year, double start_balance);
    void compute_cash_before_reserve(int year);
    void compute_reserve_change(int year, double start_balance);
    void compute_reserve_end(int year, double start_balance);
    void compute_taxable_income(int year, double carried_loss);
    void compute_income_tax(int year);
    void compute_cash_flows(int year);
    void compute_adjusted_basis(int year);
    void compute_sale_gain(int year);
    void compute_sale_tax_saving(int year);
    void compute_sale_tax(int year);
    void compute_sale_proceeds(int year);
};

}  // namespace propsim
