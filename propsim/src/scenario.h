// The scenario of one call: thirteen input series, three derived ones and the
// scalar parameters, as plain numbers.
#pragma once

#include <array>

#include "propsim.h"

namespace propsim {

inline constexpr int YEAR_COUNT = 30;

// Index i stands for the end of year i+1.
using series = std::array<double, YEAR_COUNT>;

struct scenario_record {
    series gross_income;
    series income_loss;
    series market_value;
    series deductible_expense;
    series cash_expense;
    series capital_addition;
    series interest_deduction;
    series depreciation_deduction;
    series amortization_deduction;
    series debt_balance;
    series cumulative_capital;  // running sum of capital_addition
    series basis_reduction_a;
    series basis_reduction_b;
    series cumulative_amortization;  // running sum of amortization_deduction
    series unamortized_cost;         // financing_cost - cumulative_amortization
    double purchase_price;
    double reserve_rate;
    double initial_reserve;
    int draw_for_shortfall;
    int draw_for_capital;
    double taxable_floor;
    double income_tax_rate;
    double capital_gains_rate;
    double recapture_rate;
    double acquisition_cost;
    double selling_cost_rate;
    double financing_cost;
    double loan_amount;
    double discount_rate;
    double reserved_a;  // carried for the caller, read by nothing
    double reserved_b;  // carried for the caller, read by nothing
    series sale_tax_adjustment;
};

// The caller's arguments arrive as a propsim_scenario: each series is the
// address of at least YEAR_COUNT doubles.

// True when every series pointer is non-null.
bool has_all_series(const propsim_scenario& in);

// Fills the master record: copies the inputs, then forms the running sums
// year by year, each addition rounded to a double, and the unamortised cost.
void build_scenario(scenario_record& out, const propsim_scenario& in);

}  // namespace propsim
