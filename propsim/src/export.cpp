// The library's exported entries: they convert the C arguments into the
// internal records and back, and hold no logic of their own.
#include "propsim.h"

#include <ctime>

#include "base_case.h"
#include "scenario.h"
#include "sigpipe_guard.h"
#include "simulation.h"
#include "valuation.h"

using namespace propsim;

static_assert(PROPSIM_YEAR_COUNT == YEAR_COUNT && PROPSIM_TRIAL_COUNT == TRIAL_COUNT &&
              PROPSIM_BIN_COUNT == BIN_COUNT && PROPSIM_PERCENTILE_COUNT == PERCENTILE_COUNT);
static_assert(PROPSIM_NO_SOLUTION == NO_SOLUTION);

namespace {

bool has_all_outputs(const outcome_buffers& out)
{
    return out.trial_results && out.bin_centres && out.bin_shares && out.failure_flag &&
           out.percentiles && out.mean_result;
}

struct callback_context {
    propsim_trace_callback callback;
    void* context;
};

void forward_to_callback(void* self, const char* line, std::size_t length)
{
    const auto* c = static_cast<const callback_context*>(self);
    c->callback(c->context, line, length);
}

}  // namespace

extern "C" PROPSIM_API double tester2(
    const double* gross_income, const double* income_loss, const double* market_value,
    const double* deductible_expense, const double* cash_expense, const double* capital_addition,
    const double* interest_deduction, const double* depreciation_deduction,
    const double* amortization_deduction, const double* debt_balance, double purchase_price,
    double reserve_rate, double initial_reserve, int draw_for_shortfall, int draw_for_capital,
    double taxable_floor, double income_tax_rate, double capital_gains_rate, double recapture_rate,
    double acquisition_cost, double selling_cost_rate, double financing_cost, double loan_amount,
    double discount_rate, double reserved_a, double reserved_b, int holding_years,
    double price_volatility, double value_volatility, double income_volatility,
    double loss_volatility, int measure, double* trial_results, const double* basis_reduction_a,
    const double* basis_reduction_b, const double* sale_tax_adjustment, double* bin_centres,
    double* bin_shares, int* failure_flag, double* percentiles, double* mean_result)
{
    // The parameters bear the names of propsim_scenario's members.
#define PROPSIM_DESIGNATE_(name, ...) .name = name,
    const propsim_scenario s{PROPSIM_SCENARIO_FIELDS(PROPSIM_DESIGNATE_)};
#undef PROPSIM_DESIGNATE_
    const outcome_buffers out{.trial_results = trial_results,
                              .bin_centres = bin_centres,
                              .bin_shares = bin_shares,
                              .failure_flag = failure_flag,
                              .percentiles = percentiles,
                              .mean_result = mean_result};
    if (!has_all_series(s) || !has_all_outputs(out)) return 0.0;

    const sigpipe_guard guard;
    run_simulation(s, out, propsim_clock_seed(), thread_generator(), standard_output_trace());
    return 0.0;
}

extern "C" PROPSIM_API int propsim_simulate(const propsim_scenario* scenario,
                                            const propsim_outputs* outputs, std::uint32_t seed,
                                            propsim_trace_mode trace_mode,
                                            propsim_trace_callback callback, void* context)
{
    if (scenario == nullptr || outputs == nullptr) return PROPSIM_ERROR_NULL_POINTER;
    const outcome_buffers& out = *outputs;
    if (!has_all_series(*scenario) || !has_all_outputs(out)) return PROPSIM_ERROR_NULL_POINTER;

    // The call's own generator: seeded before its first draw, it draws as the
    // thread's would, and leaves the thread's state alone.
    generator_state generator;
    switch (trace_mode) {
    case PROPSIM_TRACE_NONE:
        run_simulation(*scenario, out, seed, generator, trace_sink{});
        return PROPSIM_OK;
    case PROPSIM_TRACE_STDOUT: {
        const sigpipe_guard guard;
        run_simulation(*scenario, out, seed, generator, standard_output_trace());
        return PROPSIM_OK;
    }
    case PROPSIM_TRACE_CALLBACK: {
        if (callback == nullptr) return PROPSIM_ERROR_TRACE_MODE;
        callback_context forward{callback, context};
        run_simulation(*scenario, out, seed, generator, trace_sink{&forward_to_callback, &forward});
        return PROPSIM_OK;
    }
    }
    return PROPSIM_ERROR_TRACE_MODE;
}

extern "C" PROPSIM_API int propsim_project(const propsim_scenario* scenario,
                                           propsim_projection* projection)
{
    if (scenario == nullptr || projection == nullptr || !has_all_series(*scenario))
        return PROPSIM_ERROR_NULL_POINTER;
    scenario_record master;
    build_scenario(master, *scenario);
    project_base_case(master, *projection);
    return PROPSIM_OK;
}

extern "C" PROPSIM_API std::uint32_t propsim_clock_seed(void)
{
    return static_cast<std::uint32_t>(std::time(nullptr));
}

extern "C" PROPSIM_API unsigned propsim_version_number(void) { return PROPSIM_VERSION_NUMBER; }

extern "C" PROPSIM_API const char* propsim_version_string(void) { return PROPSIM_VERSION_STRING; }
