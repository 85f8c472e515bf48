#include "simulation.h"

#include "perturbation.h"
#include "projection.h"
#include "valuation.h"

namespace propsim {

namespace {

// The value of one projected trial by the measure; a holding period outside
// 1 to 30 has no year to value, so it has no solution.
double value_trial(const projection_record& p, double discount_rate, int measure, int years)
{
    if (years < 1 || years > YEAR_COUNT) return NO_SOLUTION;
    switch (measure) {
    case NPV_AFTER_TAX:
        return net_present_value(p.initial_investment, p.after_tax_proceeds.data(),
                                 p.after_tax_cash_flow.data(), discount_rate, years);
    case NPV_BEFORE_TAX:
        return net_present_value(p.initial_investment, p.before_tax_proceeds.data(),
                                 p.before_tax_cash_flow.data(), discount_rate, years);
    case IRR_AFTER_TAX:
        return internal_rate_of_return(p.initial_investment, p.after_tax_proceeds.data(),
                                       p.after_tax_cash_flow.data(), years);
    case IRR_BEFORE_TAX:
        return internal_rate_of_return(p.initial_investment, p.before_tax_proceeds.data(),
                                       p.before_tax_cash_flow.data(), years);
    default:  // NET_AFTER_TAX: undiscounted
        return net_present_value(p.initial_investment, p.after_tax_proceeds.data(),
                                 p.after_tax_cash_flow.data(), 0.0, years);
    }
}

bool is_valued(int measure) { return measure >= NPV_AFTER_TAX && measure <= NET_AFTER_TAX; }

}  // namespace

void run_trials(const scenario_record& master, const propsim_scenario& settings,
                double* trial_results, generator_state& generator, const trace_sink& trace)
{
    scenario_record trial;
    projection_record projection;
    for (int c = 0; c < TRIAL_COUNT; ++c) {
        trial = master;
        perturb_scenario(trial, settings.price_volatility, settings.value_volatility,
                         settings.income_volatility, settings.loss_volatility, generator, trace);
        projection.project_years(trial);
        if (is_valued(settings.measure))
            trial_results[c] = value_trial(projection, trial.discount_rate, settings.measure,
                                           settings.holding_years);
    }
}

void run_simulation(const propsim_scenario& inputs, const outcome_buffers& out,
                    std::uint32_t seed, generator_state& generator, const trace_sink& trace)
{
    scenario_record master;
    build_scenario(master, inputs);
    seed_generator(generator, seed);
    run_trials(master, inputs, out.trial_results, generator, trace);
    summarise_results(out);
}

}  // namespace propsim
