/*
 * propsim: one income-property investment evaluated under uncertainty.
 *
 * The library's main entry is tester2. It gathers a thirty-year scenario from
 * its arguments, runs PROPSIM_TRIAL_COUNT randomly shocked trials of it, values
 * each trial by the selected measure and summarises the results into the
 * caller's buffers. It allocates nothing, keeps no reference to any buffer,
 * starts no thread and takes no lock but the standard output stream's while
 * it writes the trace; calls on several threads at once are safe (each
 * thread has its own random generator).
 */
#ifndef PROPSIM_H
#define PROPSIM_H

#define PROPSIM_VERSION_MAJOR 1
#define PROPSIM_VERSION_MINOR 0
#define PROPSIM_VERSION_PATCH 0

#ifndef PROPSIM_API
#if defined(__GNUC__) || defined(__clang__)
#define PROPSIM_API __attribute__((visibility("default")))
#else
#define PROPSIM_API
#endif
#endif

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version as one number, MAJOR * 10000 + MINOR * 100 + PATCH. */
#define PROPSIM_VERSION_NUMBER \
    (PROPSIM_VERSION_MAJOR * 10000 + PROPSIM_VERSION_MINOR * 100 + PROPSIM_VERSION_PATCH)
#define PROPSIM_STRINGIFY_(x) #x
#define PROPSIM_STRINGIFY(x) PROPSIM_STRINGIFY_(x)
#define PROPSIM_VERSION_STRING               \
    PROPSIM_STRINGIFY(PROPSIM_VERSION_MAJOR) \
    "." PROPSIM_STRINGIFY(PROPSIM_VERSION_MINOR) "." PROPSIM_STRINGIFY(PROPSIM_VERSION_PATCH)

/* Fixed sizes of the interface; they fix the sizes of the caller's buffers. */
#define PROPSIM_YEAR_COUNT 30       /* elements read from every input series */
#define PROPSIM_TRIAL_COUNT 10000   /* elements of trial_results */
#define PROPSIM_BIN_COUNT 24        /* elements of bin_centres and bin_shares */
#define PROPSIM_PERCENTILE_COUNT 99 /* elements of percentiles */

/* The value of a trial whose measure has no answer; compare by equality. */
#define PROPSIM_NO_SOLUTION (-100000000.0001)

/* Values of `measure`. */
#define PROPSIM_NPV_AFTER_TAX 1
#define PROPSIM_NPV_BEFORE_TAX 2
#define PROPSIM_IRR_AFTER_TAX 3
#define PROPSIM_IRR_BEFORE_TAX 4
#define PROPSIM_NET_AFTER_TAX 5

/*
 * tester2: runs one simulation and fills the six output buffers.
 *
 * Every series parameter points at PROPSIM_YEAR_COUNT (30) doubles, index i
 * standing for the end of year i+1; elements past 29 are never read, and no
 * input is ever written. Amounts are in the caller's currency unit, rates are
 * fractions per year (0.08 is eight per cent).
 *
 * Outputs (the only memory written):
 *   trial_results  10,000 doubles, in-out: one result per trial, sorted
 *                  ascending on return; PROPSIM_NO_SOLUTION marks a trial
 *                  without a result.
 *   bin_centres    24 doubles: centres of the histogram bins.
 *   bin_shares     24 doubles: share of all 10,000 trials in each bin.
 *   failure_flag   1 int: 1 when 99 or more trials had no result, else 0.
 *   percentiles    99 doubles: entry k is the sorted result at 100 * (k + 1).
 *   mean_result    1 double: mean of the trials with a result, or
 *                  PROPSIM_NO_SOLUTION when none had one.
 *
 * @return 0.0, always.
 *
 * note 1: the random generator is seeded from the clock in whole seconds, so
 *         calls with the same arguments in the same second give the same
 *         outputs, and calls in different seconds usually do not.
 * note 2: three trace lines per trial (30,000 per call) go to the process's
 *         standard output stream, stdout, in order: "Purchase Price = <price>",
 *         "Random Number (4) = <index>", "Cume PDF (4) = <quantile>". Each line
 *         is one write(2) of the stream's descriptor, made with the stream
 *         locked and after any output the stream held already, so nothing stays
 *         buffered and lines of concurrent calls never split each other. The
 *         lock is taken once for the lines of 16 trials, and not held while
 *         trials are computed.
 *         No line is lost or written twice: a write interrupted by a signal is
 *         made again, a full non-blocking descriptor is waited on (poll) until
 *         it drains, and a partial write is completed; the call waits as long
 *         as the reader does. errno is left as it was.
 *         A failing standard output (closed, its reader gone, a full device, an
 *         I/O error) changes no result: the stream records the failure in its
 *         error indicator (ferror) as for a failed write of its own, errno holds
 *         the error, and the call writes no more of its trace. A SIGPIPE raised
 *         by these writes never reaches the host.
 *         A stream without a descriptor, one the host put in place of stdout,
 *         receives each line by fwrite and fflush.
 * note 3: with a measure outside 1 to 5 the trials still run, nothing is
 *         stored into trial_results, and the caller's own 10,000 entries are
 *         sorted and summarised.
 * note 4: a holding_years outside 1 to 30 is outside the contract. The call
 *         then reads nothing outside the series, every trial of measures 1 to 5
 *         yields PROPSIM_NO_SOLUTION (so failure_flag is 1 and mean_result is
 *         PROPSIM_NO_SOLUTION), and the trace is still written.
 * note 5: if any of the 19 buffer pointers (13 input series, 6 outputs) is
 *         null, the call writes nothing, traces nothing and returns 0.0.
 * note 6: results that are not a number sort after every number and count in
 *         the last bin; a NaN result makes mean_result NaN.
 * note 7: a call allocates nothing and uses at most 32 KB of the calling
 *         thread's stack (a thread of 48 KB, its own records included, runs
 *         it); this holds for propsim_simulate too.
 */
PROPSIM_API double tester2(
    const double* gross_income,           /*  1 series: yearly gross income */
    const double* income_loss,            /*  2 series: subtracted from gross income */
    const double* market_value,           /*  3 series: value, the sale price at each year's end */
    const double* deductible_expense,     /*  4 series: deducted from the taxable amount */
    const double* cash_expense,           /*  5 series: paid out of the cash flow */
    const double* capital_addition,       /*  6 series: capital spending, added to the basis */
    const double* interest_deduction,     /*  7 series: deducted from the taxable amount */
    const double* depreciation_deduction, /*  8 series: deducted from the taxable amount */
    const double* amortization_deduction, /*  9 series: deducted; set against financing_cost */
    const double* debt_balance,           /* 10 series: debt repaid out of sale proceeds */
    double purchase_price,                /* 11 */
    double reserve_rate,                  /* 12 yearly rate earned on the reserve */
    double initial_reserve,               /* 13 */
    int draw_for_shortfall,               /* 14 factor on a cash shortfall drawn from the reserve */
    int draw_for_capital,                 /* 15 factor on capital spending drawn from the reserve */
    double taxable_floor,                 /* 16 lowest yearly taxable amount */
    double income_tax_rate,               /* 17 */
    double capital_gains_rate,            /* 18 */
    double recapture_rate,                /* 19 */
    double acquisition_cost,              /* 20 */
    double selling_cost_rate,             /* 21 fraction of market_value */
    double financing_cost,                /* 22 */
    double loan_amount,                   /* 23 */
    double discount_rate,                 /* 24 rate of the NPV measures */
    double reserved_a,                    /* 25 stored, never read */
    double reserved_b,                    /* 26 stored, never read */
    int holding_years,                    /* 27 year of sale, 1 to 30 */
    double price_volatility,              /* 28 shock scale of purchase_price */
    double value_volatility,              /* 29 shock scale of market_value */
    double income_volatility,             /* 30 shock scale of gross_income */
    double loss_volatility,               /* 31 shock scale of income_loss */
    int measure,                          /* 32 PROPSIM_NPV_AFTER_TAX ... PROPSIM_NET_AFTER_TAX */
    double* trial_results,                /* 33 in-out, 10,000 */
    const double* basis_reduction_a,      /* 34 series: subtracted from the basis */
    const double* basis_reduction_b,      /* 35 series: subtracted from the basis */
    const double* sale_tax_adjustment,    /* 36 series: added to the tax on a sale */
    double* bin_centres,                  /* 37 out, 24 */
    double* bin_shares,                   /* 38 out, 24 */
    int* failure_flag,                    /* 39 out, 1 */
    double* percentiles,                  /* 40 out, 99 */
    double* mean_result);                 /* 41 out, 1 */

/*
 * The inputs of one simulation: the same as tester2's parameters 1 to 32 and
 * 34 to 36, by the same names.
 */
typedef struct propsim_scenario {
    const double* gross_income;
    const double* income_loss;
    const double* market_value;
    const double* deductible_expense;
    const double* cash_expense;
    const double* capital_addition;
    const double* interest_deduction;
    const double* depreciation_deduction;
    const double* amortization_deduction;
    const double* debt_balance;
    const double* basis_reduction_a;
    const double* basis_reduction_b;
    const double* sale_tax_adjustment;
    double purchase_price;
    double reserve_rate;
    double initial_reserve;
    int draw_for_shortfall;
    int draw_for_capital;
    double taxable_floor;
    double income_tax_rate;
    double capital_gains_rate;
    double recapture_rate;
    double acquisition_cost;
    double selling_cost_rate;
    double financing_cost;
    double loan_amount;
    double discount_rate;
    double reserved_a;
    double reserved_b;
    int holding_years;
    double price_volatility;
    double value_volatility;
    double income_volatility;
    double loss_volatility;
    int measure;
} propsim_scenario;

/* The six output buffers, sized as for tester2. */
typedef struct propsim_outputs {
    double* trial_results;
    double* bin_centres;
    double* bin_shares;
    int* failure_flag;
    double* percentiles;
    double* mean_result;
} propsim_outputs;

/* Where the trace lines of propsim_simulate go. */
typedef enum propsim_trace_mode {
    PROPSIM_TRACE_NONE = 0,    /* discarded, and not even formatted */
    PROPSIM_TRACE_STDOUT = 1,  /* standard output, exactly as tester2 writes it */
    PROPSIM_TRACE_CALLBACK = 2 /* handed to the caller's callback */
} propsim_trace_mode;

/* Receives one trace line: `length` bytes, the final newline included, not
 * NUL-terminated; valid only during the callback. Called on the simulating
 * thread, 30,000 times per simulation, in order. */
typedef void (*propsim_trace_callback)(void* context, const char* line, size_t length);

/* Return values of propsim_simulate. */
#define PROPSIM_OK 0
#define PROPSIM_ERROR_NULL_POINTER 1 /* a struct, series or output pointer is null */
#define PROPSIM_ERROR_TRACE_MODE 2   /* unknown trace mode, or callback mode without one */

/*
 * propsim_simulate: tester2 with an explicit seed and a choice of trace.
 *
 * Runs the same simulation as tester2 (one code path serves both). Given the
 * seed that tester2 would have taken (propsim_clock_seed() in the same second)
 * and PROPSIM_TRACE_STDOUT, it fills exactly tester2's outputs and writes
 * exactly its trace. The thread's generator is not used or changed.
 *
 * @return PROPSIM_OK, or an error code when nothing was written or traced.
 *
 * note 1: notes 3, 4 and 6 of tester2 hold here too.
 * note 2: the seed fixes every draw: the same seed and inputs give the same
 *         bits on every machine.
 */
PROPSIM_API int propsim_simulate(const propsim_scenario* scenario, const propsim_outputs* outputs,
                                 uint32_t seed, propsim_trace_mode trace_mode,
                                 propsim_trace_callback callback, void* context);

/*
 * The projection of a scenario as it stands, without shocks: the base case
 * that every trial shocks. Fields in the order of the projection; index i of
 * each series stands for the end of year i+1. The sale fields of year i are
 * those of a sale at the end of that year.
 */
typedef struct propsim_projection {
    double effective_income[PROPSIM_YEAR_COUNT];     /* gross income less income_loss */
    double reserve_end[PROPSIM_YEAR_COUNT];          /* reserve balance at the year's end */
    double reserve_interest[PROPSIM_YEAR_COUNT];     /* on the balance at the year's start */
    double reserve_change[PROPSIM_YEAR_COUNT];       /* negative: drawn into the year's cash */
    double cash_before_reserve[PROPSIM_YEAR_COUNT];  /* the year's cash before the reserve */
    double before_tax_cash_flow[PROPSIM_YEAR_COUNT]; /* cash to the investor before tax */
    double taxable_income[PROPSIM_YEAR_COUNT];       /* after the loss carried forward */
    double suspended_loss[PROPSIM_YEAR_COUNT];       /* loss carried out of the year (<= 0) */
    double income_tax[PROPSIM_YEAR_COUNT];           /* tax on taxable_income */
    double after_tax_cash_flow[PROPSIM_YEAR_COUNT];  /* cash to the investor after tax */
    double initial_investment;                       /* equity paid in at the start */
    double adjusted_basis[PROPSIM_YEAR_COUNT];       /* basis at a sale, selling cost included */
    double sale_gain[PROPSIM_YEAR_COUNT];            /* gain on a sale at the year's end */
    double sale_tax_saving[PROPSIM_YEAR_COUNT];      /* unamortised cost and carried loss */
    double sale_tax[PROPSIM_YEAR_COUNT];             /* tax on such a sale */
    double before_tax_proceeds[PROPSIM_YEAR_COUNT];  /* cash from such a sale before tax */
    double after_tax_proceeds[PROPSIM_YEAR_COUNT];   /* cash from such a sale after tax */
    double selling_cost[PROPSIM_YEAR_COUNT];         /* cost of such a sale */
} propsim_projection;

/*
 * propsim_project: fills `projection` with the scenario's projection over all
 * thirty years, unshocked: the same formulas, and the same bits, as a trial
 * of propsim_simulate whose shock factors are all 1 (all four volatilities
 * 0). holding_years, the volatilities and measure are not read.
 *
 * @return PROPSIM_OK, or PROPSIM_ERROR_NULL_POINTER (a struct or series
 *         pointer is null) when nothing was written.
 */
PROPSIM_API int propsim_project(const propsim_scenario* scenario, propsim_projection* projection);

/* The seed tester2 takes when called now: the calendar time in whole seconds
 * since 1970-01-01 UTC, its low 32 bits. */
PROPSIM_API uint32_t propsim_clock_seed(void);

/* The library's version, as PROPSIM_VERSION_NUMBER and PROPSIM_VERSION_STRING
 * of the header it was built with. Compare with the header to detect a
 * mismatched library at run time. */
PROPSIM_API unsigned propsim_version_number(void);
PROPSIM_API const char* propsim_version_string(void);

#ifdef __cplusplus
}
#endif

#endif /* PROPSIM_H */
