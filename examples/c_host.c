/*
 * A small host program: loads libpropsim by path, finds tester2 by its plain
 * name, runs a 1,000,000 office property bought with a 750,000 loan, and
 * prints the summary. The 30,000 trace lines go to the file named by
 * --trace FILE, or are discarded.
 *
 *   c_host [--library PATH] [--trace FILE] [--measure 1..5] [--years N]
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "propsim.h"

#ifndef PROPSIM_LIBRARY_PATH
#define PROPSIM_LIBRARY_PATH "libpropsim.so.1"
#endif

#define YEARS PROPSIM_YEAR_COUNT

typedef double tester2_fn(const double*, const double*, const double*, const double*, const double*,
                          const double*, const double*, const double*, const double*, const double*,
                          double, double, double, int, int, double, double, double, double, double,
                          double, double, double, double, double, double, int, double, double,
                          double, double, int, double*, const double*, const double*, const double*,
                          double*, double*, int*, double*, double*);

static const char* measure_names[] = {
    "", "NPV after tax", "NPV before tax", "IRR after tax", "IRR before tax", "net gain after tax"};

int main(int argc, char** argv)
{
    const char* library = PROPSIM_LIBRARY_PATH;
    const char* trace = "/dev/null";
    int measure = PROPSIM_NPV_AFTER_TAX;
    int holding_years = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--library") == 0) library = argv[i + 1];
        else if (strcmp(argv[i], "--trace") == 0) trace = argv[i + 1];
        else if (strcmp(argv[i], "--measure") == 0) measure = atoi(argv[i + 1]);
        else if (strcmp(argv[i], "--years") == 0) holding_years = atoi(argv[i + 1]);
        else {
            fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (measure < PROPSIM_NPV_AFTER_TAX || measure > PROPSIM_NET_AFTER_TAX || holding_years < 1 ||
        holding_years > YEARS) {
        fprintf(stderr, "--measure takes %d to %d and --years 1 to %d\n", PROPSIM_NPV_AFTER_TAX,
                PROPSIM_NET_AFTER_TAX, YEARS);
        return 2;
    }

    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", library, dlerror());
        return 1;
    }
    /* POSIX lets a data pointer from dlsym be read as a function pointer. */
    tester2_fn* tester2;
    void* symbol = dlsym(handle, "tester2");
    memcpy(&tester2, &symbol, sizeof tester2);
    if (tester2 == NULL) {
        fprintf(stderr, "%s has no tester2\n", library);
        return 1;
    }

    /* Income 120,000 growing 3% a year, 5% of it lost to vacancy; expenses
     * 38,000 growing 2.5%; the value 3% a year; a 7% loan paid down yearly;
     * straight-line depreciation of 800,000 over 27.5 years. */
    double gross_income[YEARS], income_loss[YEARS], market_value[YEARS], expense[YEARS];
    double capital[YEARS], interest[YEARS], depreciation[YEARS], amortization[YEARS];
    double debt[YEARS], reduction_a[YEARS], reduction_b[YEARS], adjustment[YEARS];
    double income = 120000.0, value = 1030000.0, cost = 38000.0, balance = 750000.0;
    double cumulative_depreciation = 0.0;
    for (int i = 0; i < YEARS; ++i) {
        gross_income[i] = income;
        income_loss[i] = income * 0.05;
        market_value[i] = value;
        expense[i] = cost;
        capital[i] = 5000.0;
        interest[i] = balance * 0.07;
        balance = balance + interest[i] - 60439.0;
        if (balance < 0.0) balance = 0.0;
        debt[i] = balance;
        depreciation[i] = i < 27 ? 29090.0 : 0.0;
        cumulative_depreciation += depreciation[i];
        amortization[i] = 500.0;
        reduction_a[i] = cumulative_depreciation;
        reduction_b[i] = 0.0;
        adjustment[i] = 0.0;
        income *= 1.03;
        value *= 1.03;
        cost *= 1.025;
    }

    static double trial_results[PROPSIM_TRIAL_COUNT];
    double bin_centres[PROPSIM_BIN_COUNT], bin_shares[PROPSIM_BIN_COUNT];
    double percentiles[PROPSIM_PERCENTILE_COUNT], mean_result = 0.0;
    int failure_flag = 0;

    /* The trace goes to fd 1: point it at the trace file for the call. */
    fflush(stdout);
    const int saved_stdout = dup(1);
    const int trace_fd = open(trace, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (saved_stdout < 0 || trace_fd < 0) {
        perror(trace);
        return 1;
    }
    dup2(trace_fd, 1);
    close(trace_fd);
    tester2(gross_income, income_loss, market_value, expense, expense, capital, interest,
            depreciation, amortization, debt, 1000000.0 /* purchase_price */,
            0.03 /* reserve_rate */, 20000.0 /* initial_reserve */, 1,
            1 /* draw for shortfall, for capital */, 0.0 /* taxable_floor */, 0.35, 0.15,
            0.25 /* income tax, capital gains, recapture rates */, 20000.0 /* acquisition_cost */,
            0.06 /* selling_cost_rate */, 15000.0 /* financing_cost */, 750000.0 /* loan_amount */,
            0.10 /* discount_rate */, 0.0, 0.0 /* reserved */, holding_years, 0.05, 0.12, 0.08,
            0.25 /* price, value, income, loss volatility */, measure, trial_results, reduction_a,
            reduction_b, adjustment, bin_centres, bin_shares, &failure_flag, percentiles,
            &mean_result);
    fflush(stdout);
    dup2(saved_stdout, 1);
    close(saved_stdout);

    printf("propsim %s: %s, sold after %d years, %d trials\n", PROPSIM_VERSION_STRING,
           measure_names[measure], holding_years, PROPSIM_TRIAL_COUNT);
    printf("  mean  %14.6g\n", mean_result);
    const int shown[] = {5, 10, 25, 50, 75, 90, 95};
    for (size_t i = 0; i < sizeof shown / sizeof shown[0]; ++i)
        printf("  P%-3d  %14.6g\n", shown[i], percentiles[shown[i] - 1]);
    printf("  failure flag %d\n", failure_flag);
    dlclose(handle);
    return 0;
}
