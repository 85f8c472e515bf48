#include "pro_forma.h"

#include <cmath>
#include <stdexcept>

#include "run_summary.h"
#include "simulation_run.h"

namespace propsim_tools {
namespace {

// The measure of the same side (after or before tax) that discounts at the
// scenario's rate, or solves for the rate.
const measure_info& on_same_side(const measure_info& measure, propsim_tables::measure_rate rate)
{
    for (const measure_info& m : all_measures)
        if (m.tax == measure.tax && m.rate == rate) return m;
    throw std::logic_error("no measure values the same side at that rate");
}

// Without shocks every trial gives the same value; the median is one of them.
std::optional<double> unshocked_value(const scenario_input& scenario, const measure_info& measure)
{
    scenario_input still = scenario;
    still.price_volatility = still.value_volatility = still.income_volatility =
        still.loss_volatility = 0.0;
    const simulation_result r =
        run_simulation({&still, measure.number, still.holding_years, 0, false});
    return result_value(r.outputs.percentile(50));
}

}  // namespace

pro_forma make_pro_forma(const scenario_input& scenario, const measure_info& measure)
{
    pro_forma p{};
    const propsim_scenario view = scenario_view(scenario, measure.number, scenario.holding_years);
    const int status = propsim_project(&view, &p.projection);
    if (status != PROPSIM_OK)
        throw std::runtime_error("the simulation library refused the projection (error " +
                                 std::to_string(status) + ")");
    p.holding_years = scenario.holding_years;
    p.measure = &measure;
    p.discount_rate = scenario.discount_rate;
    p.npv_measure = &on_same_side(measure, propsim_tables::measure_rate::scenario);
    p.irr_measure = &on_same_side(measure, propsim_tables::measure_rate::solved);
    p.npv = unshocked_value(scenario, *p.npv_measure);
    p.irr = unshocked_value(scenario, *p.irr_measure);
    p.value = measure.number == p.npv_measure->number   ? p.npv
              : measure.number == p.irr_measure->number ? p.irr
                                                        : unshocked_value(scenario, measure);
    if (scenario.property)
        p.analyst = make_analyst_pro_forma(scenario, p.projection, p.npv_measure->after_tax(),
                                           p.npv, p.irr);
    return p;
}

}  // namespace propsim_tools
