// The draws of one trial and its three trace lines, written plainly: four
// generator steps, four table reads, the shocks multiplied into a copy of the
// record, the lines formatted as they are written. The tests and fuzzers hold
// the shipped trial loop's draws and trace against it.
#pragma once

#include "src/generator.h"
#include "src/scenario.h"
#include "src/trace.h"

namespace propsim::reference {

using propsim::generator_state;
using propsim::trace_sink;

// 0 to RANDOM_MAX: the state advanced once, bits 16 to 30 of the new state.
int next_random(generator_state& generator);

// top_index x one next_random value / RANDOM_MAX, in 32-bit integers.
int draw_index(generator_state& generator, int top_index);

// Draws four quantiles and scales the record by 1 + volatility x quantile:
// gross_income (1st draw, income_volatility), income_loss (2nd, loss_volatility),
// market_value (3rd, value_volatility), purchase_price (4th, price_volatility).
// Then writes the three trace lines of the trial. Advances the generator by
// exactly four steps.
void perturb_scenario(scenario_record& record, double price_volatility, double value_volatility,
                      double income_volatility, double loss_volatility, generator_state& generator,
                      const trace_sink& trace);

// The three trace lines of one trial: the shocked purchase price, the index of
// the fourth draw and its quantile.
void write_trial_trace(const trace_sink& trace, double purchase_price, int price_index);

}  // namespace propsim::reference
