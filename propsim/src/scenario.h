// The scenario of one call: thirteen input series, three derived ones and the
// scalar parameters, as plain numbers; and the settings it is run with.
#pragma once

#include <array>

#include "propsim.h"
#include "propsim_fields.h"

namespace propsim {

inline constexpr int YEAR_COUNT = 30;

// Index i stands for the end of year i+1.
using series = std::array<double, YEAR_COUNT>;

// The record's type for each kind of field.
#define PROPSIM_RECORD_TYPE_series series
#define PROPSIM_RECORD_TYPE_number double
#define PROPSIM_RECORD_TYPE_whole int
#define PROPSIM_RECORD_MEMBER_(name, kind, ...) PROPSIM_RECORD_TYPE_##kind name;

// The master record of a call, and each trial's copy of it. The input fields
// are those of propsim_fields.h; reserved_a and reserved_b are carried for the
// caller and read by nothing.
struct scenario_record {
    PROPSIM_SERIES_FIELDS(PROPSIM_RECORD_MEMBER_)
    series cumulative_capital;       // running sum of capital_addition
    series cumulative_amortization;  // running sum of amortization_deduction
    series unamortized_cost;         // financing_cost - cumulative_amortization
    PROPSIM_NUMBER_FIELDS(PROPSIM_RECORD_MEMBER_)
};

#undef PROPSIM_RECORD_MEMBER_

// The scales of the four shocks of every trial.
struct volatilities {
    double price;   // of purchase_price
    double value;   // of market_value
    double income;  // of gross_income
    double loss;    // of income_loss
};

// How a scenario is run: the year of sale, the shocks and the measure.
struct simulation_settings {
    int holding_years;
    volatilities shocks;
    int measure;
};

// The caller's arguments arrive as a propsim_scenario: each series is the
// address of at least YEAR_COUNT doubles.

// True when every series pointer is non-null.
bool has_all_series(const propsim_scenario& in);

// Fills the master record: copies the inputs, then forms the running sums
// year by year, each addition rounded to a double, and the unamortised cost.
void build_scenario(scenario_record& out, const propsim_scenario& in);

// The settings part of the caller's arguments.
simulation_settings settings_of(const propsim_scenario& in);

}  // namespace propsim
