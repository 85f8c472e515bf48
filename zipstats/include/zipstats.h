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
ZIPSTATS_API double census_lookup(
    int zip_code,             /*  1 the ZIP code to look up */
    double* amount_1,         /*  2 out: statistic 1, a whole number */
    double* share_2,          /*  3 out: statistic 2, a share */
    double* amount_3,         /*  4 out: statistic 3, a whole number */
    double* share_4,          /*  5 out: statistic 4, a share */
    double* share_5,          /*  6 out: statistic 5, a share */
    double* share_6,          /*  7 out: statistic 6, a share */
    double* share_7,          /*  8 out: statistic 7, a share */
    double* amount_8,         /*  9 out: statistic 8, a whole number */
    double* share_9,          /* 10 out: statistic 9, a share */
    double* share_10,         /* 11 out: statistic 10, a share */
    double* share_11,         /* 12 out: statistic 11, a share */
    double* ratio_12,         /* 13 out: statistic 12, a signed ratio */
    double* ratio_13,         /* 14 out: statistic 13, a signed ratio */
    double* reserved_output); /* 15 out: always ZIPSTATS_NOT_AVAILABLE */

#ifdef __cplusplus
}
#endif

#endif /* ZIPSTATS_H */
