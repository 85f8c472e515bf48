// census_lookup: finding the row of a code, and the fourteen stores.
#include "area_table.h"

namespace zipstats {
namespace {

// What a code that is not in the table gives.
constexpr double ABSENT_ROW[STATISTIC_COUNT] = {
    NOT_AVAILABLE, NOT_AVAILABLE, NOT_AVAILABLE, NOT_AVAILABLE, NOT_AVAILABLE,
    NOT_AVAILABLE, NOT_AVAILABLE, NOT_AVAILABLE, NOT_AVAILABLE, NOT_AVAILABLE,
    NOT_AVAILABLE, NOT_AVAILABLE, NOT_AVAILABLE};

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

extern "C" ZIPSTATS_API double census_lookup(int zip_code, double* amount_1, double* share_2,
                                             double* amount_3, double* share_4, double* share_5,
                                             double* share_6, double* share_7, double* amount_8,
                                             double* share_9, double* share_10, double* share_11,
                                             double* ratio_12, double* ratio_13,
                                             double* reserved_output)
{
    using namespace zipstats;
    // reserved_output first, then the outputs in order, each once and never
    // read: where the caller passes one location twice, the later store stays.
    *reserved_output = NOT_AVAILABLE;
    double* const outputs[STATISTIC_COUNT] = {amount_1, share_2,  amount_3, share_4, share_5,
                                              share_6,  share_7,  amount_8, share_9, share_10,
                                              share_11, ratio_12, ratio_13};
    const double* const statistics = statistics_of(zip_code);
    for (int s = 0; s < STATISTIC_COUNT; ++s) *outputs[s] = statistics[s];
    return 0.0;
}
