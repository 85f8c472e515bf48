// The yearly projection written plainly: a record filled year by year, one
// member function per quantity, each formula as it reads, one trial at a time.
// The tests and fuzzers hold the shipped projection against it.
#pragma once

#include "src/scenario.h"

namespace propsim::reference {

using propsim::scenario_record;
using propsim::series;

// One trial's thirty years: for every year, the results of holding the
// property through it and of selling it at its end.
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

    // Each step reads the scenario, the fields written before it in the same
    // year, and the balance or the loss carried in from the year before.
    void compute_initial_investment();
    void compute_effective_income(int i);
    void compute_reserve_interest(int i, double start_balance);
    void compute_cash_before_reserve(int i);
    void compute_reserve_change(int i, double start_balance);
    void compute_reserve_end(int i, double start_balance);
    void compute_taxable_income(int i, double carried_loss);
    void compute_income_tax(int i);
    void compute_cash_flows(int i);
    void compute_adjusted_basis(int i);
    void compute_sale_gain(int i);
    void compute_sale_tax_saving(int i);
    void compute_sale_tax(int i);
    void compute_sale_proceeds(int i);
};

}  // namespace propsim::reference
