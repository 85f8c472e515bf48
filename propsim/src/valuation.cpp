#include "valuation.h"

namespace propsim {

double net_present_value(double outlay, const double* sale_proceeds, const double* cash_flows,
                         double rate, int years)
{
    double sum = 0.0;
    double factor = 1.0;
    for (int k = 1; k <= years; ++k) {
        factor = discount_factor(rate, k);
        sum = sum + cash_flows[k - 1] / factor;
    }
    return (sum - outlay) + sale_proceeds[years - 1] / factor;
}

double internal_rate_of_return(double outlay, const double* sale_proceeds,
                               const double* cash_flows, int years)
{
    return search_rate([&](double rate) {
        return net_present_value(outlay, sale_proceeds, cash_flows, rate, years);
    });
}

}  // namespace propsim
