// The random shocks of one trial and its trace lines.
#pragma once

#include <cstdint>

#include "generator.h"
#include "normal_quantiles.h"
#include "scenario.h"
#include "trace.h"

namespace propsim {

// Index of the table's last entry, the top of every draw.
inline constexpr int TOP_QUANTILE_INDEX = QUANTILE_COUNT - 1;

// The shock factors of one trial, each 1 + volatility x drawn quantile, and
// the index of the fourth draw, the one the trace shows.
struct trial_shocks {
    double income = 1.0;  // 1st draw, income_volatility: gross_income
    double loss = 1.0;    // 2nd draw, loss_volatility: income_loss
    double value = 1.0;   // 3rd draw, value_volatility: market_value
    double price = 1.0;   // 4th draw, price_volatility: purchase_price
    int price_index = 0;
};

// Draws the four quantiles of one trial and forms its factors. Advances the
// generator by exactly four steps.
trial_shocks draw_shocks(generator_state& generator, const volatilities& scales);

// The trace lines of the trials of one call. A trial's three lines depend on
// nothing but the index of its fourth draw: its price is that draw's factor
// times the master's price. So each price is formatted the first time its
// index is drawn in the call, and the index and quantile lines once per
// process.
class trial_trace {
public:
    trial_trace(const trace_sink& trace, double master_price);
    trial_trace(const trial_trace&) = delete;
    trial_trace& operator=(const trial_trace&) = delete;

    bool enabled() const { return trace_.enabled(); }
    void write(const trial_shocks& shocks);

    // The second and third lines of every index, formatted once per process.
    struct draw_line {
        std::uint8_t length;
        char text[31];
    };
    struct draw_lines {
        draw_line index[QUANTILE_COUNT];
        draw_line quantile[QUANTILE_COUNT];
    };

private:
    const trace_sink& trace_;
    const draw_lines& draw_lines_;
    double master_price_;
    std::uint8_t price_length_[QUANTILE_COUNT];  // 0: not formatted yet in this call
    char price_digits_[QUANTILE_COUNT][GENERAL6_MAX];
};

}  // namespace propsim
