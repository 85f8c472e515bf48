/* Uses both installed libraries through their public headers: checks the
 * library's version against the header's, runs a seeded simulation twice and
 * looks up one ZIP area. Prints one line and exits 0 when all is as expected. */
#include <stdio.h>
#include <string.h>

#include "propsim.h"
#include "zipstats.h"

static double trial_results[PROPSIM_TRIAL_COUNT];
static double first_run[PROPSIM_TRIAL_COUNT];

static int simulate(uint32_t seed, double* mean)
{
    double income[PROPSIM_YEAR_COUNT], loss[PROPSIM_YEAR_COUNT], value[PROPSIM_YEAR_COUNT];
    double expense[PROPSIM_YEAR_COUNT], zero[PROPSIM_YEAR_COUNT];
    for (int i = 0; i < PROPSIM_YEAR_COUNT; ++i) {
        income[i] = 100000.0;
        loss[i] = 5000.0;
        value[i] = 1000000.0 + 20000.0 * i;
        expense[i] = 30000.0;
        zero[i] = 0.0;
    }
    propsim_scenario s;
    memset(&s, 0, sizeof s);
    s.gross_income = income;
    s.income_loss = loss;
    s.market_value = value;
    s.deductible_expense = expense;
    s.cash_expense = expense;
    s.capital_addition = s.interest_deduction = s.depreciation_deduction = zero;
    s.amortization_deduction = s.debt_balance = zero;
    s.basis_reduction_a = s.basis_reduction_b = s.sale_tax_adjustment = zero;
    s.purchase_price = 1000000.0;
    s.income_tax_rate = 0.3;
    s.capital_gains_rate = 0.15;
    s.recapture_rate = 0.25;
    s.selling_cost_rate = 0.05;
    s.discount_rate = 0.08;
    s.holding_years = 10;
    s.price_volatility = 0.05;
    s.value_volatility = 0.1;
    s.income_volatility = 0.05;
    s.loss_volatility = 0.2;
    s.measure = PROPSIM_IRR_AFTER_TAX;

    double centres[PROPSIM_BIN_COUNT], shares[PROPSIM_BIN_COUNT],
        percentiles[PROPSIM_PERCENTILE_COUNT];
    int failure_flag = -1;
    const propsim_outputs out = {trial_results, centres, shares, &failure_flag, percentiles, mean};
    if (propsim_simulate(&s, &out, seed, PROPSIM_TRACE_NONE, NULL, NULL) != PROPSIM_OK) return 0;
    return failure_flag == 0 && percentiles[0] <= percentiles[98];
}

int main(void)
{
    if (propsim_version_number() != PROPSIM_VERSION_NUMBER ||
        strcmp(propsim_version_string(), PROPSIM_VERSION_STRING) != 0) {
        fprintf(stderr, "library %s, header %s\n", propsim_version_string(),
                PROPSIM_VERSION_STRING);
        return 1;
    }
    double mean = 0.0, again = 0.0;
    if (!simulate(42, &mean)) return 1;
    memcpy(first_run, trial_results, sizeof first_run);
    if (!simulate(42, &again) || mean != again ||
        /* NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit on purpose */
        memcmp(first_run, trial_results, sizeof first_run) != 0) {
        fprintf(stderr, "the same seed gave different results\n");
        return 1;
    }

    double v[13], reserved = 0.0;
    census_lookup(94027, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                  &v[10], &v[11], &v[12], &reserved);
    if (v[0] != 200001.0 || reserved != ZIPSTATS_NOT_AVAILABLE) {
        fprintf(stderr, "census_lookup(94027) gave amount_1 %g\n", v[0]);
        return 1;
    }
    printf("consumer: propsim %s, mean IRR after tax %.4f; zipstats 94027 amount_1 %.0f\n",
           propsim_version_string(), mean, v[0]);
    return 0;
}
