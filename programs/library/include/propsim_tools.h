/* libpropsim_tools: the propsim program's own reader of scenario files and
 * its documents, for hosts other than the program (the Python package loads
 * it with ctypes), so that the program and every host read a file the same
 * way and describe a run with the same figures.
 *
 * Every entry fills *document with text that the caller releases with
 * propsim_tools_free (the simulations' entries give their summaries in a
 * record, and the text only when they fail), and returns one of the
 * statuses below. The entries keep no state and may be called from any
 * number of threads at once. */
#ifndef PROPSIM_TOOLS_H
#define PROPSIM_TOOLS_H

#include <stddef.h>
#include <stdint.h>

#include "propsim.h"

#define PROPSIM_TOOLS_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PROPSIM_TOOLS_OK = 0,        /* *document is the JSON document */
    PROPSIM_TOOLS_BAD_INPUT = 1, /* *document is the message, as the program prints it */
    PROPSIM_TOOLS_FAILED = 2     /* *document is why (out of memory, say), or NULL */
};

/* Reads the `length` bytes at `text` as the program reads a scenario file.
 * On success *document is {"scenario": ..., "warnings": [...]}: the scenario
 * with every series written out as its thirty numbers, as `propsim expand`
 * writes it, and what the program warns of before running it, each as
 * {"field": ..., "message": ...}. On bad input *document is
 * the message: "SOURCE:LINE:COLUMN: reason" for malformed JSON and
 * "SOURCE: reason" for a fault of content, where SOURCE is `source` (a file
 * name, say); without a source (NULL or ""), "LINE:COLUMN: reason" and the
 * bare reason. */
PROPSIM_TOOLS_API int propsim_tools_read_scenario(const char* text, size_t length,
                                                  const char* source, char** document);

/* The program's summary of one simulation's outputs, as its JSON report gives
 * it: mean, standard_error, percentiles (P5 to P95), threshold,
 * share_below_threshold, trials_with_result and trials_without_result.
 * trial_results: PROPSIM_TRIAL_COUNT sorted results; percentiles:
 * PROPSIM_PERCENTILE_COUNT; measure: 1 to 5 (bad input otherwise). */
PROPSIM_TOOLS_API int propsim_tools_summarise(const double* trial_results,
                                              const double* percentiles, double mean_result,
                                              int measure, double discount_rate, char** document);

/* A run's summary as numbers, the figures of propsim_tools_summarise's
 * document: NaN for a figure that is none (null there; the document writes
 * every value that is not finite as null too). */
typedef struct propsim_tools_summary {
    double mean;
    double standard_error;
    double percentiles[7]; /* P5, P10, P25, P50, P75, P90, P95 */
    double threshold;
    double share_below_threshold;
    int trials_with_result;
    int trials_without_result;
} propsim_tools_summary;

/* propsim_simulate (propsim.h) with these arguments, then the summary of its
 * outputs into *summary, with the scenario's measure and discount rate: the
 * two in one call, for a host that gives up a lock of its own around each
 * call (the Python interpreter's). *document is empty on success; when the
 * library refuses the call, PROPSIM_TOOLS_FAILED, and it gives the error. */
PROPSIM_TOOLS_API int propsim_tools_simulate(const propsim_scenario* scenario,
                                             const propsim_outputs* outputs, uint32_t seed,
                                             int trace_mode, propsim_trace_callback callback,
                                             void* context, propsim_tools_summary* summary,
                                             char** document);

/* propsim_tools_simulate of each of `count` scenarios, with its outputs and
 * its summary, the trace off, one after the other in one call. The status
 * is the first that is not PROPSIM_TOOLS_OK, *document then says why, and no
 * later scenario is simulated. */
PROPSIM_TOOLS_API int propsim_tools_simulate_each(const propsim_scenario* scenarios,
                                                  const propsim_outputs* outputs, size_t count,
                                                  uint32_t seed, propsim_tools_summary* summaries,
                                                  char** document);

/* A batch of simulations that several threads share. */
typedef struct propsim_tools_batch propsim_tools_batch;

/* Starts a batch of `count` simulations, each of a scenario with its outputs
 * and its summary as propsim_tools_simulate_each makes them, all with `seed`.
 * They run on `helpers` threads of the library's own and on every thread of
 * the host's that calls propsim_tools_batch_work: each thread takes the next
 * scenario none has taken, and only once the host has made it ready with
 * propsim_tools_batch_ready, so that the host can prepare the later
 * scenarios while the first ones run. The scenarios, outputs and summaries
 * must stay in place until propsim_tools_batch_finish returns. *batch is
 * the batch, for the calls below; *document is empty on success. */
PROPSIM_TOOLS_API int propsim_tools_batch_start(const propsim_scenario* scenarios,
                                                const propsim_outputs* outputs,
                                                propsim_tools_summary* summaries, size_t count,
                                                uint32_t seed, unsigned helpers,
                                                propsim_tools_batch** batch, char** document);

/* The scenarios below `count` are ready to be taken (counts only rise). */
PROPSIM_TOOLS_API void propsim_tools_batch_ready(propsim_tools_batch* batch, size_t count);

/* Simulates the batch's scenarios in the calling thread, one after another,
 * until none is left to take (all taken, or the batch finished with none
 * ready, or a simulation failed). */
PROPSIM_TOOLS_API void propsim_tools_batch_work(propsim_tools_batch* batch);

/* Simulates ready scenarios in the calling thread until `threads` threads
 * are inside propsim_tools_batch_work (or the library's own), or none is
 * ready to take: 1 if they are. A host that holds a lock its threads need
 * to reach propsim_tools_batch_work gives it up meanwhile. */
PROPSIM_TOOLS_API int propsim_tools_batch_work_until_joined(propsim_tools_batch* batch,
                                                            unsigned threads);

/* Waits until scenario `index` has been simulated, simulating the next
 * scenarios in the calling thread while any is ready and none has taken it:
 * its outputs and summary can then be read while the rest run. 1 once it has
 * been simulated; 0 when a simulation failed first (the batch stops; finish
 * says why) or the scenario has not been made ready. */
PROPSIM_TOOLS_API int propsim_tools_batch_wait(propsim_tools_batch* batch, size_t index);

/* Closes the batch, works in the calling thread until none is left and
 * joins the library's threads: every scenario made ready has then been
 * simulated, unless one failed. The status is that of the first failing
 * scenario in the batch's order, as for propsim_tools_simulate, and
 * *document says why, naming it: "scenario 2 of 8: ...". Threads of the host's may still be inside
 * propsim_tools_batch_work, finishing their last scenario. */
PROPSIM_TOOLS_API int propsim_tools_batch_finish(propsim_tools_batch* batch, char** document);

/* Releases a batch (NULL is allowed): after propsim_tools_batch_finish, once
 * every call of propsim_tools_batch_work has returned, none after. */
PROPSIM_TOOLS_API void propsim_tools_batch_free(propsim_tools_batch* batch);

/* The base-case pro forma of a scenario (its text as for
 * propsim_tools_read_scenario): the unshocked projection year by year and the
 * deterministic NPV and IRR, the document `propsim proforma --json` writes.
 * measure: 1 to 5, or 0 for the scenario's own (or the program's default). */
PROPSIM_TOOLS_API int propsim_tools_proforma(const char* text, size_t length, const char* source,
                                             int measure, char** document);

/* Which input drives the outcome, as `propsim sensitivity --json` writes it:
 * every amount moved down and up by the relative `change` (0 to 1), a
 * property description's rates and shares by `points` (0 to 1, 0.01 for one
 * percentage point), every run with `seed`, on `threads` threads (0: one per
 * core). measure: 1 to 5, or 0 for the scenario's own. */
PROPSIM_TOOLS_API int propsim_tools_sensitivity(const char* text, size_t length, const char* source,
                                                int measure, unsigned seed, double change,
                                                double points, unsigned threads, char** document);

/* The value of one number of the scenario at which a statistic of the
 * measure's distribution reaches a target, as `propsim solve --json` writes
 * it: `vary` names the number by its keys joined by dots ("loan.rate"),
 * `target` is STAT=VALUE with STAT mean or P1 to P99 ("P20=0.09"); every
 * run with `seed`, on `threads` threads (0: one per core; the answer is the
 * same for any number). measure: 1 to 5, or 0 for the scenario's own. An
 * input that cannot be solved for (no such number, no value in the range
 * searched that reaches the target, a statistic that does not move one way)
 * is bad input, "SOURCE: reason" as for propsim_tools_read_scenario. */
PROPSIM_TOOLS_API int propsim_tools_solve(const char* text, size_t length, const char* source,
                                          const char* vary, const char* target, int measure,
                                          unsigned seed, unsigned threads, char** document);

/* The starter property file `propsim init` writes, byte for byte: a
 * property description with comments that runs as it stands. Always
 * PROPSIM_TOOLS_OK unless memory runs out. */
PROPSIM_TOOLS_API int propsim_tools_init(char** document);

/* The most bytes of scenario text the entries above read, as the program
 * reads at most from one file (16 MiB): more is bad input. */
PROPSIM_TOOLS_API size_t propsim_tools_input_limit(void);

/* Releases a document of the entries above; NULL is allowed. */
PROPSIM_TOOLS_API void propsim_tools_free(char* document);

#ifdef __cplusplus
}
#endif

#endif /* PROPSIM_TOOLS_H */
