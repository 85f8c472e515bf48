/* What header_c99.c, built as C99, offers the C++ tests. */
#ifndef ZIPSTATS_TESTS_HEADER_C99_H
#define ZIPSTATS_TESTS_HEADER_C99_H

#ifdef __cplusplus
extern "C" {
#endif

typedef double (*census_lookup_pointer)(int, double*, double*, double*, double*, double*, double*,
                                        double*, double*, double*, double*, double*, double*,
                                        double*, double*);

double zipstats_not_available_from_c(void);
int zipstats_area_count_from_c(void);
/* Calls `lookup` as a C host would, outputs 1 to 13 then reserved_output. */
double zipstats_call_from_c(census_lookup_pointer lookup, int zip_code, double outputs[14]);

#ifdef __cplusplus
}
#endif

#endif
