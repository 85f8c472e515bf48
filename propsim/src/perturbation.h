// The random shocks of one trial and its trace lines.
#pragma once

#include "generator.h"
#include "normal_quantiles.h"
#include "scenario.h"
#include "trace.h"

namespace propsim {

// Index of the table's last entry, the top of every draw.
inline constexpr int TOP_QUANTILE_INDEX = QUANTILE_COUNT - 1;

// Draws four quantiles and scales the trial copy by 1 + volatility x quantile:
// gross_income (1st draw, income_volatility), income_loss (2nd, loss_volatility),
// market_value (3rd, value_volatility), purchase_price (4th, price_volatility).
// Then traces the shocked price and the fourth draw's index and quantile.
// Advances the generator by exactly four steps.
void perturb_scenario(scenario_record& record, double price_volatility, double value_volatility,
                      double income_volatility, double loss_volatility, generator_state& generator,
                      const trace_sink& trace);

// The three trace lines of one trial.
void write_trial_trace(const trace_sink& trace, double purchase_price, int price_index);

}  // namespace propsim
