// The library's exported entry: converts the C arguments into the internal
// records and back. No logic of its own.
#include "propsim.h"

#include <ctime>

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

// The seed of a call: the calendar time in whole seconds, its low 32 bits.
std::uint32_t clock_seed() { return static_cast<std::uint32_t>(std::time(nullptr)); }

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
    const scenario_inputs inputs{
        gross_income,       income_loss,       market_value,         deductible_expense,
        cash_expense,       capital_addition,  interest_deduction,   depreciation_deduction,
        amortization_deduction, debt_balance,  basis_reduction_a,    basis_reduction_b,
        sale_tax_adjustment, purchase_price,   reserve_rate,         initial_reserve,
        draw_for_shortfall, draw_for_capital,  taxable_floor,        income_tax_rate,
        capital_gains_rate, recapture_rate,    acquisition_cost,     selling_cost_rate,
        financing_cost,     loan_amount,       discount_rate,        reserved_a,
        reserved_b,
    };
    const outcome_buffers out{trial_results, bin_centres, bin_shares,
                              failure_flag,  percentiles, mean_result};
    if (!has_all_series(inputs) || !has_all_outputs(out)) return 0.0;

    const trial_settings settings{holding_years,     price_volatility, value_volatility,
                                  income_volatility, loss_volatility,  measure};
    scenario_record master;
    build_scenario(master, inputs);
    const sigpipe_guard guard;
    run_simulation(master, settings, out, clock_seed(), thread_generator(),
                   standard_output_trace());
    return 0.0;
}
