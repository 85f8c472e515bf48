#include "perturbation.h"

namespace propsim {

void perturb_scenario(scenario_record& record, double price_volatility, double value_volatility,
                      double income_volatility, double loss_volatility, generator_state& generator,
                      const trace_sink& trace)
{
    const int income_index = draw_index(generator, TOP_QUANTILE_INDEX);
    const int loss_index = draw_index(generator, TOP_QUANTILE_INDEX);
    const int value_index = draw_index(generator, TOP_QUANTILE_INDEX);
    const int price_index = draw_index(generator, TOP_QUANTILE_INDEX);

    const double income_factor = income_volatility * normal_quantiles[income_index] + 1.0;
    const double loss_factor = loss_volatility * normal_quantiles[loss_index] + 1.0;
    const double value_factor = value_volatility * normal_quantiles[value_index] + 1.0;
    const double price_factor = price_volatility * normal_quantiles[price_index] + 1.0;

    for (int y = 0; y < YEAR_COUNT; ++y) {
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
    static constexpr char price_label[] = "Purchase Price = ";
    static constexpr char index_label[] = "Random Number (4) = ";
    static constexpr char quantile_label[] = "Cume PDF (4) = ";
    char line[TRACE_LINE_MAX];
    trace.write(line, format_double_line(line, price_label, sizeof price_label - 1, purchase_price));
    trace.write(line, format_int_line(line, index_label, sizeof index_label - 1, price_index));
    trace.write(line, format_double_line(line, quantile_label, sizeof quantile_label - 1,
                                         normal_quantiles[price_index]));
}

}  // namespace propsim
