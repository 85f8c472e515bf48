#include "scenario.h"

namespace propsim {

bool has_all_series(const propsim_scenario& in)
{
#define PROPSIM_SERIES_POINTER_(name, ...) in.name,
    const double* const all[] = {PROPSIM_SERIES_FIELDS(PROPSIM_SERIES_POINTER_)};
#undef PROPSIM_SERIES_POINTER_
    for (const double* p : all)
        if (p == nullptr) return false;
    return true;
}

void build_scenario(scenario_record& out, const propsim_scenario& in)
{
#define PROPSIM_COPY_NUMBER_(name, ...) out.name = in.name;
    PROPSIM_NUMBER_FIELDS(PROPSIM_COPY_NUMBER_)
#undef PROPSIM_COPY_NUMBER_

    for (int i = 0; i < YEAR_COUNT; ++i) {
#define PROPSIM_COPY_YEAR_(name, ...) out.name[i] = in.name[i];
        PROPSIM_SERIES_FIELDS(PROPSIM_COPY_YEAR_)
#undef PROPSIM_COPY_YEAR_

        if (i == 0) {
            out.cumulative_capital[0] = out.capital_addition[0];
            out.cumulative_amortization[0] = out.amortization_deduction[0];
        } else {
            out.cumulative_capital[i] = out.cumulative_capital[i - 1] + out.capital_addition[i];
            out.cumulative_amortization[i] =
                out.cumulative_amortization[i - 1] + out.amortization_deduction[i];
        }
        out.unamortized_cost[i] = out.financing_cost - out.cumulative_amortization[i];
    }
}

simulation_settings settings_of(const propsim_scenario& in)
{
    return {
        .holding_years = in.holding_years,
        .shocks = {.price = in.price_volatility,
                   .value = in.value_volatility,
                   .income = in.income_volatility,
                   .loss = in.loss_volatility},
        .measure = in.measure,
    };
}

}  // namespace propsim
