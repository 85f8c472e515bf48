/* The public header, compiled as C99: a C host includes it too. */
#include "zipstats.h"

#include "header_c99.h"

/* The export declared again as a C host expects it: a header declaring it
 * otherwise would not compile here. */
ZIPSTATS_API double census_lookup(int, double*, double*, double*, double*, double*, double*,
                                  double*, double*, double*, double*, double*, double*, double*,
                                  double*);

double zipstats_not_available_from_c(void) { return ZIPSTATS_NOT_AVAILABLE; }

int zipstats_area_count_from_c(void) { return ZIPSTATS_AREA_COUNT; }

double zipstats_call_from_c(census_lookup_pointer lookup, int zip_code, double outputs[14])
{
    return lookup(zip_code, &outputs[0], &outputs[1], &outputs[2], &outputs[3], &outputs[4],
                  &outputs[5], &outputs[6], &outputs[7], &outputs[8], &outputs[9], &outputs[10],
                  &outputs[11], &outputs[12], &outputs[13]);
}
