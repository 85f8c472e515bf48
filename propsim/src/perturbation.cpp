#include "perturbation.h"

#include <cstring>

namespace propsim {

namespace {

constexpr char PRICE_LABEL[] = "Purchase Price = ";
constexpr char INDEX_LABEL[] = "Random Number (4) = ";
constexpr char QUANTILE_LABEL[] = "Cume PDF (4) = ";

using draw_line = trial_trace::draw_line;
using draw_lines = trial_trace::draw_lines;

void keep_line(draw_line& kept, const char* line, std::size_t length)
{
    std::memcpy(kept.text, line, length);
    kept.length = static_cast<std::uint8_t>(length);
}

const draw_lines& fourth_draw_lines()
{
    static const draw_lines lines = [] {
        draw_lines all;
        char line[TRACE_LINE_MAX];
        for (int i = 0; i < QUANTILE_COUNT; ++i) {
            keep_line(all.index[i], line,
                      format_int_line(line, INDEX_LABEL, sizeof INDEX_LABEL - 1, i));
            keep_line(all.quantile[i], line,
                      format_double_line(line, QUANTILE_LABEL, sizeof QUANTILE_LABEL - 1,
                                         normal_quantiles[i]));
        }
        return all;
    }();
    return lines;
}

void write_draw_lines(const trace_sink& trace, const draw_lines& lines, int price_index)
{
    trace.write(lines.index[price_index].text, lines.index[price_index].length);
    trace.write(lines.quantile[price_index].text, lines.quantile[price_index].length);
}

}  // namespace

trial_shocks draw_shocks(generator_state& generator, const volatilities& scales)
{
    const int income_index = draw_index(generator, TOP_QUANTILE_INDEX);
    const int loss_index = draw_index(generator, TOP_QUANTILE_INDEX);
    const int value_index = draw_index(generator, TOP_QUANTILE_INDEX);
    const int price_index = draw_index(generator, TOP_QUANTILE_INDEX);

    trial_shocks shocks;
    shocks.income = scales.income * normal_quantiles[income_index] + 1.0;
    shocks.loss = scales.loss * normal_quantiles[loss_index] + 1.0;
    shocks.value = scales.value * normal_quantiles[value_index] + 1.0;
    shocks.price = scales.price * normal_quantiles[price_index] + 1.0;
    shocks.price_index = price_index;
    return shocks;
}

trial_trace::trial_trace(const trace_sink& trace, double master_price)
    : trace_(trace), draw_lines_(fourth_draw_lines()), master_price_(master_price)
{
    if (enabled()) std::memset(price_length_, 0, sizeof price_length_);
}

void trial_trace::write(const trial_shocks& shocks)
{
    if (!enabled()) return;
    const int i = shocks.price_index;
    if (price_length_[i] == 0) {
        // The price exactly as shocking the record forms it.
        const double price = shocks.price * master_price_;
        price_length_[i] = static_cast<std::uint8_t>(format_general6(price_digits_[i], price));
    }
    // The label and all the room for the number copied whole, then the line
    // end after the number: copies of a fixed size, made in place.
    constexpr std::size_t label_length = sizeof PRICE_LABEL - 1;
    char line[label_length + GENERAL6_MAX + 1];
    std::memcpy(line, PRICE_LABEL, label_length);
    std::memcpy(line + label_length, price_digits_[i], GENERAL6_MAX);
    const std::size_t length = label_length + price_length_[i];
    line[length] = '\n';
    trace_.write(line, length + 1);
    write_draw_lines(trace_, draw_lines_, i);
}

}  // namespace propsim
