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

// The factor of a shock of volatility `scale` whose draw has index `index`.
inline double shock_factor(double scale, int index)
{
    return scale * normal_quantiles[index] + 1.0;
}

// Draws the four quantiles of one trial and forms its factors. Advances the
// generator by exactly four steps.
trial_shocks draw_shocks(generator_state& generator, const volatilities& scales);

// The numbers of one call's price lines, each with its newline, for every
// index of the fourth draw.
struct price_numbers {
    struct number {
        char text[PRICE_LINE_MAX - PRICE_LABEL.size()];
        std::uint8_t length;
    };
    number of[QUANTILE_COUNT];
};

// The trace lines of the trials of one call. A trial's index and quantile
// lines depend on nothing but the index of its fourth draw, so they are built
// once per process, for every index, and copied. Its price line depends on
// that index and the call's price and volatility: it is built for each trial,
// or, where the caller has room for a table of every index's number, copied
// from that. The lines of TRIALS_PER_BLOCK trials go to the sink together.
// Each trial's lines have room of their own, so that building one trial's
// never waits on the length of the trial's before.
class trial_trace {
public:
    static constexpr int TRIALS_PER_BLOCK = 16;

    trial_trace(const trace_sink& trace, double master_price);
    trial_trace(const trial_trace&) = delete;
    trial_trace& operator=(const trial_trace&) = delete;

    bool enabled() const { return enabled_; }
    void write(const trial_shocks& shocks);
    // Hands over the lines of a block begun and not yet full.
    void finish();

    // Forms in `numbers` the price numbers of every index, for price
    // volatility `scale`, and copies each trial's from there until
    // stop_using_price_numbers: 999 numbers formed instead of 10,000.
    void use_price_numbers(price_numbers& numbers, double scale);
    void stop_using_price_numbers() { price_numbers_ = nullptr; }

    // The index and quantile lines of one index, end to end.
    struct draw_lines {
        char text[INDEX_LINE_MAX + QUANTILE_LINE_MAX];
        std::uint8_t index_length;
        std::uint8_t length;
    };

private:
    struct trial_lines {
        char price[PRICE_LINE_MAX];
        char draws[sizeof draw_lines::text];
    };
    static constexpr int LINES_PER_TRIAL = 3;

    void write_block();
    // A trial's price, as shocking the record forms it.
    double price_of(double factor) const { return factor * master_price_; }

    const trace_sink& trace_;
    const draw_lines* draw_lines_;  // QUANTILE_COUNT of them
    const price_numbers* price_numbers_ = nullptr;
    double master_price_;
    bool enabled_;
    int trial_count_ = 0;  // in the block, always below TRIALS_PER_BLOCK
    trial_lines trials_[TRIALS_PER_BLOCK];
    line_ref lines_[LINES_PER_TRIAL * TRIALS_PER_BLOCK];
};

}  // namespace propsim
