/*
 * zipstats: thirteen statistics of a ZIP area, looked up by its ZIP code.
 *
 * The library has one entry, census_lookup. Its table of ZIPSTATS_AREA_COUNT
 * areas is constant data inside the library: nothing is read, parsed or
 * allocated when the library loads or when it is called, and loading or
 * unloading it does no work. The library keeps no state; calls on any number
 * of threads at once are safe and need no lock.
 */
#ifndef ZIPSTATS_H
#define ZIPSTATS_H

#ifndef ZIPSTATS_API
#if defined(__GNUC__) || defined(__clang__)
#define ZIPSTATS_API __attribute__((visibility("default")))
#else
#define ZIPSTATS_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The value of a statistic that is absent; compare by equality. It never
 * stands for a real value (those of the shipped table lie from -0.2676 to
 * 1000001). */
#define ZIPSTATS_NOT_AVAILABLE (-99999.0)

/* Rows in the table: one per ZIP area. */
#define ZIPSTATS_AREA_COUNT 32038

/*
 * The thirteen statistics in output order, each X(number, name, kind, places,
 * description):
 *   number       the output's place among the thirteen, from 1
 *   name         the parameter of census_lookup and the column of the table's CSV
 *   kind         amount (a whole number), share (from 0 to 1) or ratio (signed)
 *   places       the most decimal places a value of the table has
 *   description  its unit and range in the shipped table (the library attaches
 *                no meaning to the statistics)
 * Every place that names the statistics (this header's entry, the lookup, the
 * table's converter, the programs' reports, the Python package, the specimen
 * table's generator) expands this list.
 */
#define ZIPSTATS_STATISTICS(X)                                                                     \
    X(1, amount_1, amount, 0,                                                                      \
      "whole number from 2500 to 200000, and the end values 2499 and 200001")                      \
    X(2, share_2, share, 3, "share from 0 to 1")                                                   \
    X(3, amount_3, amount, 0, "whole number from 100 to 2000, and the end values 99 and 2001")     \
    X(4, share_4, share, 3, "share from 0 to 1; shares 4 to 7 add up to 1")                        \
    X(5, share_5, share, 3, "share from 0 to 1; shares 4 to 7 add up to 1")                        \
    X(6, share_6, share, 3, "share from 0 to 1; shares 4 to 7 add up to 1")                        \
    X(7, share_7, share, 3, "share from 0 to 1; shares 4 to 7 add up to 1")                        \
    X(8, amount_8, amount, 0,                                                                      \
      "whole number, a multiple of 100 from 10000 to 996000, and the end values 9999 and 1000001") \
    X(9, share_9, share, 3, "share from 0 to 1")                                                   \
    X(10, share_10, share, 3, "share from 0 to 1")                                                 \
    X(11, share_11, share, 3, "share from 0 to 1")                                                 \
    X(12, ratio_12, ratio, 4, "signed ratio from -0.1591 to 0.301")                                \
    X(13, ratio_13, ratio, 4, "signed ratio from -0.2676 to 0.3883")

/* Statistics in a row: the rows of ZIPSTATS_STATISTICS (the library checks
 * that the two agree when it is built). */
#define ZIPSTATS_STATISTIC_COUNT 13

/*
 * census_lookup: writes the thirteen statistics of the area `zip_code`.
 *
 * zip_code is a five-digit ZIP code written as an integer, without leading
 * zeros (00601 is 601). Each of the fourteen pointers must be a valid,
 * writable location for one double on every call; they are not checked.
 *
 * Outputs, in the order they are written:
 *   reserved_output  ZIPSTATS_NOT_AVAILABLE, on every call.
 *   amount_1 ... ratio_13
 *                    the area's thirteen statistics, exactly as the table
 *                    holds them (bit for bit): whole numbers in amount_1,
 *                    amount_3 and amount_8, shares from 0 to 1 with three
 *                    decimal places in share_2, share_4 to share_7 and
 *                    share_9 to share_11, signed ratios with four places in
 *                    ratio_12 and ratio_13. A statistic the area lacks, and
 *                    every statistic of a code not in the table, is
 *                    ZIPSTATS_NOT_AVAILABLE.
 *
 * @return 0.0, always.
 *
 * note 1: every call writes each of the fourteen locations exactly once,
 *         reads none of them and keeps no reference to any of them. Nothing
 *         is written before the row is found, so no call leaves some of the
 *         outputs written and others not.
 * note 2: reserved_output is written first and the statistics after it in
 *         output order; a location passed for several outputs therefore ends
 *         holding the value of the last one written: that of the higher-
 *         numbered statistic, or the statistic rather than reserved_output.
 * note 3: codes are matched exactly, with no range test: zero, negative
 *         codes and codes of more than five digits are simply not in the
 *         table, and give ZIPSTATS_NOT_AVAILABLE in all thirteen outputs.
 * note 4: some areas are in the table but lack all thirteen statistics; their
 *         outputs are the same as for a code that is not in the table.
 * note 5: the library attaches no meaning or unit to the statistics.
 */
#define ZIPSTATS_OUTPUT_PARAMETER_(number, name, ...) double *name,
ZIPSTATS_API double census_lookup(int zip_code, /* the ZIP code to look up */
                                  /* out: the statistics, in the order of ZIPSTATS_STATISTICS */
                                  ZIPSTATS_STATISTICS(ZIPSTATS_OUTPUT_PARAMETER_)
                                  /* out: always ZIPSTATS_NOT_AVAILABLE */
                                  double* reserved_output);

#ifdef __cplusplus
}
#endif

#endif /* ZIPSTATS_H */
