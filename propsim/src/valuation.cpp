#include "valuation.h"

namespace propsim {

double net_present_value(double outlay, const double* sale_proceeds, const double* cash_flows,
                         double rate, int years)
{
    return present_value_at(rate, outlay, sale_proceeds[years - 1], cash_flows, years);
}

double internal_rate_of_return(double outlay, const double* sale_proceeds, const double* cash_flows,
                               int years)
{
    return search_rate([&](double rate) {
        return net_present_value(outlay, sale_proceeds, cash_flows, rate, years);
    });
}

}  // namespace propsim
