#include "statistics.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "valuation.h"

namespace propsim {

namespace {

inline constexpr double SHARE_PER_TRIAL = 0.0001;  // one trial's share of all 10,000
inline constexpr double FIRST_MAXIMUM = -1e10;
inline constexpr double FIRST_MINIMUM = 1e10;
inline constexpr double LAST_EDGE_LIFT = 0.01;

bool is_nan(double x) { return x != x; }

// Maps a double onto an unsigned key whose order is the IEEE total order:
// negative values by descending bit pattern, then positive ones ascending.
std::uint64_t total_order_key(double x)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

}  // namespace

bool sorts_before(double a, double b)
{
    const bool a_nan = is_nan(a);
    const bool b_nan = is_nan(b);
    if (a_nan != b_nan) return b_nan;
    return total_order_key(a) < total_order_key(b);
}

void summarise_results(const outcome_buffers& out)
{
    double* const results = out.trial_results;

    double maximum = FIRST_MAXIMUM;
    double minimum = FIRST_MINIMUM;
    for (int c = 0; c < TRIAL_COUNT; ++c) {
        const double r = results[c];
        if (r == NO_SOLUTION) continue;
        if (r > maximum) maximum = r;
        if (r < minimum) minimum = r;
    }

    const double width = (maximum - minimum) / BIN_COUNT;
    double upper_edges[BIN_COUNT];
    upper_edges[0] = minimum + width;
    out.bin_centres[0] = minimum + 0.5 * width;
    for (int k = 1; k < BIN_COUNT; ++k) {
        upper_edges[k] = upper_edges[k - 1] + width;
        out.bin_centres[k] = out.bin_centres[k - 1] + width;
    }
    for (int k = 0; k < BIN_COUNT; ++k) out.bin_shares[k] = 0.0;
    upper_edges[BIN_COUNT - 1] = upper_edges[BIN_COUNT - 1] + LAST_EDGE_LIFT;

    std::sort(results, results + TRIAL_COUNT, sorts_before);

    // The bin cursor only moves forward and stops at the last bin, which
    // therefore also takes any result that no upper edge exceeds (NaN too).
    int failures = 0;
    int bin = 0;
    double sum = 0.0;
    for (int c = 0; c < TRIAL_COUNT; ++c) {
        const double r = results[c];
        if (r == NO_SOLUTION) {
            ++failures;
            continue;
        }
        while (bin < BIN_COUNT - 1 && !(upper_edges[bin] > r)) ++bin;
        out.bin_shares[bin] = out.bin_shares[bin] + SHARE_PER_TRIAL;
        sum = sum + r;
    }

    *out.mean_result = failures == TRIAL_COUNT ? NO_SOLUTION : sum / (TRIAL_COUNT - failures);
    for (int k = 0; k < PERCENTILE_COUNT; ++k) out.percentiles[k] = results[100 * (k + 1)];
    *out.failure_flag = failures >= FAILURE_LIMIT ? 1 : 0;
}

}  // namespace propsim
