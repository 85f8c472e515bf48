// census_lookup: finding the row of a code, and the fourteen stores.
#include "area_table.h"

namespace zipstats {
namespace {

// What a code that is not in the table gives.
#define ZIPSTATS_ABSENT_(...) NOT_AVAILABLE,
constexpr double ABSENT_ROW[STATISTIC_COUNT] = {ZIPSTATS_STATISTICS(ZIPSTATS_ABSENT_)};
#undef ZIPSTATS_ABSENT_

// The statistics of the row whose key equals zip_code: the index finds the
// same row as a scan of the keys would. A code outside the index, negative or
// of six digits and more, cannot be a key.
const double* statistics_of(int zip_code)
{
    if (zip_code < 0 || zip_code >= CODE_LIMIT) return ABSENT_ROW;
    const row_number row = area_row_of_code[zip_code];
    return row == NO_ROW ? ABSENT_ROW : area_statistics[row];
}

}  // namespace
}  // namespace zipstats

extern "C" ZIPSTATS_API double census_lookup(
    int zip_code, ZIPSTATS_STATISTICS(ZIPSTATS_OUTPUT_PARAMETER_) double* reserved_output)
{
    using namespace zipstats;
    // reserved_output first, then the outputs in order, each once and never
    // read: where the caller passes one location twice, the later store stays.
    *reserved_output = NOT_AVAILABLE;
#define ZIPSTATS_OUTPUT_(number, name, ...) name,
    double* const outputs[STATISTIC_COUNT] = {ZIPSTATS_STATISTICS(ZIPSTATS_OUTPUT_)};
#undef ZIPSTATS_OUTPUT_
    const double* const statistics = statistics_of(zip_code);
    for (int s = 0; s < STATISTIC_COUNT; ++s) *outputs[s] = statistics[s];
    return 0.0;
}
