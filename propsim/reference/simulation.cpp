#include "reference/simulation.h"

#include "reference/perturbation.h"
#include "reference/projection.h"
#include "reference/valuation.h"

namespace propsim::reference {

namespace {

// The measure of one projected trial; a holding period outside 1 to 30 has
// no year to value.
double value_of(const projection_record& p, const propsim_scenario& in)
{
    const int years = in.holding_years;
    if (years < 1 || years > propsim::YEAR_COUNT) return NO_SOLUTION;
    const double outlay = p.initial_investment;
    switch (in.measure) {
    case PROPSIM_NPV_AFTER_TAX:
        return net_present_value(outlay, p.after_tax_proceeds.data(), p.after_tax_cash_flow.data(),
                                 p.scenario->discount_rate, years);
    case PROPSIM_NPV_BEFORE_TAX:
        return net_present_value(outlay, p.before_tax_proceeds.data(),
                                 p.before_tax_cash_flow.data(), p.scenario->discount_rate, years);
    case PROPSIM_IRR_AFTER_TAX:
        return internal_rate_of_return(outlay, p.after_tax_proceeds.data(),
                                       p.after_tax_cash_flow.data(), years);
    case PROPSIM_IRR_BEFORE_TAX:
        return internal_rate_of_return(outlay, p.before_tax_proceeds.data(),
                                       p.before_tax_cash_flow.data(), years);
    default:  // PROPSIM_NET_AFTER_TAX
        return net_present_value(outlay, p.after_tax_proceeds.data(), p.after_tax_cash_flow.data(),
                                 0.0, years);
    }
}

}  // namespace

void run_trials(const propsim_scenario& inputs, double* trial_results, std::uint32_t seed,
                const trace_sink& trace)
{
    scenario_record master;
    propsim::build_scenario(master, inputs);
    generator_state generator;
    propsim::seed_generator(generator, seed);
    const bool valued =
        inputs.measure >= PROPSIM_NPV_AFTER_TAX && inputs.measure <= PROPSIM_NET_AFTER_TAX;
    scenario_record trial;
    projection_record projection;
    for (int c = 0; c < propsim::TRIAL_COUNT; ++c) {
        trial = master;
        perturb_scenario(trial, inputs.price_volatility, inputs.value_volatility,
                         inputs.income_volatility, inputs.loss_volatility, generator, trace);
        projection.project_years(trial);
        if (valued) trial_results[c] = propsim::canonical_nan(value_of(projection, inputs));
    }
}

void run_simulation(const propsim_scenario& inputs, const propsim::outcome_buffers& out,
                    std::uint32_t seed, const trace_sink& trace)
{
    run_trials(inputs, out.trial_results, seed, trace);
    propsim::summarise_results(out);
}

}  // namespace propsim::reference
