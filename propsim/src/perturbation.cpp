#include "perturbation.h"

#include <cstddef>
#include <cstring>

namespace propsim {

namespace {

using draw_lines = trial_trace::draw_lines;

// The draw lines of every index, built in place in static storage the first
// time a call is traced.
struct draw_lines_table {
    draw_lines of[QUANTILE_COUNT];

    draw_lines_table()
    {
        for (int i = 0; i < QUANTILE_COUNT; ++i) {
            draw_lines& d = of[i];
            const std::size_t index_length =
                format_index_line(std::span<char, INDEX_LINE_MAX>(d.text, INDEX_LINE_MAX), i);
            const std::size_t quantile_length = format_quantile_line(
                std::span<char, QUANTILE_LINE_MAX>(d.text + index_length, QUANTILE_LINE_MAX),
                normal_quantiles[i]);
            d.index_length = static_cast<std::uint8_t>(index_length);
            d.length = static_cast<std::uint8_t>(index_length + quantile_length);
        }
    }
};

const draw_lines* every_index_draw_lines()
{
    static const draw_lines_table table;
    return table.of;
}

}  // namespace

trial_shocks draw_shocks(generator_state& generator, const volatilities& scales)
{
    int indices[4];  // income, loss, value, price
    draw_four_indices(generator, TOP_QUANTILE_INDEX, indices);
    const int income_index = indices[0];
    const int loss_index = indices[1];
    const int value_index = indices[2];
    const int price_index = indices[3];

    trial_shocks shocks;
    shocks.income = shock_factor(scales.income, income_index);
    shocks.loss = shock_factor(scales.loss, loss_index);
    shocks.value = shock_factor(scales.value, value_index);
    shocks.price = shock_factor(scales.price, price_index);
    shocks.price_index = price_index;
    return shocks;
}

trial_trace::trial_trace(const trace_sink& trace, double master_price)
    : trace_(trace),
      draw_lines_(trace.enabled() ? every_index_draw_lines() : nullptr),
      master_price_(master_price),
      enabled_(trace.enabled())
{
}

void trial_trace::write(const trial_shocks& shocks)
{
    if (!enabled_) return;
    trial_lines& t = trials_[trial_count_];
    std::size_t price_length;
    if (price_numbers_ != nullptr) {
        const price_numbers::number& n = price_numbers_->of[shocks.price_index];
        std::memcpy(t.price + PRICE_LABEL.size(), n.text, sizeof n.text);
        price_length = PRICE_LABEL.size() + n.length;
    } else {
        price_length = format_price_line(t.price, price_of(shocks.price));
    }
    const draw_lines& d = draw_lines_[shocks.price_index];
    std::memcpy(t.draws, d.text, sizeof t.draws);

    constexpr std::size_t price_offset = offsetof(trial_lines, price);
    constexpr std::size_t draws_offset = offsetof(trial_lines, draws);
    const auto slot = static_cast<std::size_t>(trial_count_) * sizeof(trial_lines);
    static_assert(sizeof trials_ <= UINT16_MAX, "line offsets are 16-bit");
    line_ref* l = &lines_[LINES_PER_TRIAL * trial_count_];
    l[0] = {static_cast<std::uint16_t>(slot + price_offset),
            static_cast<std::uint16_t>(price_length)};
    l[1] = {static_cast<std::uint16_t>(slot + draws_offset), d.index_length};
    l[2] = {static_cast<std::uint16_t>(slot + draws_offset + d.index_length),
            static_cast<std::uint16_t>(d.length - d.index_length)};
    if (++trial_count_ == TRIALS_PER_BLOCK) write_block();
}

void trial_trace::use_price_numbers(price_numbers& numbers, double scale)
{
    if (!enabled_) return;
    for (int i = 0; i < QUANTILE_COUNT; ++i) {
        char line[PRICE_LINE_MAX];
        const std::size_t length = format_price_line(line, price_of(shock_factor(scale, i)));
        price_numbers::number& n = numbers.of[i];
        n.length = static_cast<std::uint8_t>(length - PRICE_LABEL.size());
        std::memcpy(n.text, line + PRICE_LABEL.size(), n.length);
    }
    // The label stands at the start of every trial's price line from here on.
    for (trial_lines& t : trials_) std::memcpy(t.price, PRICE_LABEL.data(), PRICE_LABEL.size());
    price_numbers_ = &numbers;
}

void trial_trace::finish()
{
    if (enabled_ && trial_count_ > 0) write_block();
}

void trial_trace::write_block()
{
    const char* text = reinterpret_cast<const char*>(trials_);
    if (!trace_.write(text, lines_, LINES_PER_TRIAL * trial_count_)) enabled_ = false;
    trial_count_ = 0;
}

}  // namespace propsim
