#include "reference/valuation.h"

namespace propsim::reference {

double discount_factor(double rate, int year)
{
    double base = 1.0 + rate;
    double factor = 1.0;
    for (unsigned bits = static_cast<unsigned>(year);;) {
        if (bits & 1u) factor = factor * base;
        bits >>= 1;
        if (bits == 0) break;
        base = base * base;
    }
    return factor;
}

double net_present_value(double outlay, const double* sale_proceeds, const double* cash_flows,
                         double rate, int years)
{
    double sum = 0.0;
    for (int k = 1; k <= years; ++k) sum = sum + cash_flows[k - 1] / discount_factor(rate, k);
    return (sum - outlay) + sale_proceeds[years - 1] / discount_factor(rate, years);
}

double clamp_rate(double rate)
{
    if (rate < LOWEST_RATE) return LOWEST_RATE;
    if (rate > HIGHEST_RATE) return HIGHEST_RATE;
    return rate;
}

double internal_rate_of_return(double outlay, const double* sale_proceeds, const double* cash_flows,
                               int years)
{
    return search_rate([&](double rate) {
        return net_present_value(outlay, sale_proceeds, cash_flows, rate, years);
    });
}

}  // namespace propsim::reference
