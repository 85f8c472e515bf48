#include "reference/perturbation.h"

#include <cstdio>

#include "src/normal_quantiles.h"

namespace propsim::reference {

namespace {

// The double in %g form with six significant digits, every NaN as "nan".
// Formatted in the C locale: nothing that calls the reference changes it.
void write_line(const trace_sink& trace, const char* label, double value)
{
    char line[propsim::TRACE_LINE_MAX];
    const int length = value != value ? std::snprintf(line, sizeof line, "%snan\n", label)
                                      : std::snprintf(line, sizeof line, "%s%.6g\n", label, value);
    trace.write(line, static_cast<std::size_t>(length));
}

void write_line(const trace_sink& trace, const char* label, int value)
{
    char line[propsim::TRACE_LINE_MAX];
    const int length = std::snprintf(line, sizeof line, "%s%d\n", label, value);
    trace.write(line, static_cast<std::size_t>(length));
}

}  // namespace

int next_random(generator_state& generator)
{
    generator.value = generator.value * 214013u + 2531011u;
    return static_cast<int>((generator.value >> 16) & 32767u);
}

int draw_index(generator_state& generator, int top_index)
{
    return top_index * reference::next_random(generator) / propsim::RANDOM_MAX;
}

void perturb_scenario(scenario_record& record, double price_volatility, double value_volatility,
                      double income_volatility, double loss_volatility, generator_state& generator,
                      const trace_sink& trace)
{
    const int top = propsim::QUANTILE_COUNT - 1;
    const int income_index = reference::draw_index(generator, top);
    const int loss_index = reference::draw_index(generator, top);
    const int value_index = reference::draw_index(generator, top);
    const int price_index = reference::draw_index(generator, top);

    const double income_factor = income_volatility * propsim::normal_quantiles[income_index] + 1.0;
    const double loss_factor = loss_volatility * propsim::normal_quantiles[loss_index] + 1.0;
    const double value_factor = value_volatility * propsim::normal_quantiles[value_index] + 1.0;
    const double price_factor = price_volatility * propsim::normal_quantiles[price_index] + 1.0;

    for (int y = 0; y < propsim::YEAR_COUNT; ++y) {
        record.gross_income[y] = income_factor * record.gross_income[y];
        record.income_loss[y] = loss_factor * record.income_loss[y];
        record.market_value[y] = value_factor * record.market_value[y];
    }
    record.purchase_price = price_factor * record.purchase_price;

    write_trial_trace(trace, record.purchase_price, price_index);
}

void write_trial_trace(const trace_sink& trace, double purchase_price, int price_index)
{
    if (!trace.enabled()) return;
    write_line(trace, "Purchase Price = ", purchase_price);
    write_line(trace, "Random Number (4) = ", price_index);
    write_line(trace, "Cume PDF (4) = ", propsim::normal_quantiles[price_index]);
}

}  // namespace propsim::reference
