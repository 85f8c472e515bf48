// The six output buffers of a simulation call, each framed by canaries, and
// the invariants every call must leave in them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "canary_buffer.h"
#include "propsim.h"
#include "reference/statistics.h"
#include "require.h"
#include "simulation_input.h"
#include "statistics.h"

namespace fuzz {

struct simulation_outputs {
    canary_buffer<double> trial_results{PROPSIM_TRIAL_COUNT};
    canary_buffer<double> bin_centres{PROPSIM_BIN_COUNT};
    canary_buffer<double> bin_shares{PROPSIM_BIN_COUNT};
    canary_buffer<int> failure_flag{1};
    canary_buffer<double> percentiles{PROPSIM_PERCENTILE_COUNT};
    canary_buffer<double> mean_result{1};

    explicit simulation_outputs(const std::vector<double>& caller_results)
    {
        std::copy(caller_results.begin(), caller_results.end(), trial_results.data());
    }

    propsim_outputs buffers()
    {
        return {trial_results.data(), bin_centres.data(), bin_shares.data(),
                failure_flag.data(),  percentiles.data(), mean_result.data()};
    }
};

inline std::vector<std::uint64_t> bit_patterns(const double* values, std::size_t count)
{
    std::vector<std::uint64_t> bits(count);
    for (std::size_t i = 0; i < count; ++i) bits[i] = std::bit_cast<std::uint64_t>(values[i]);
    return bits;
}

inline bool same_bits(const canary_buffer<double>& a, const canary_buffer<double>& b)
{
    return bit_patterns(a.data(), a.size()) == bit_patterns(b.data(), b.size());
}

inline bool same_outputs(const simulation_outputs& a, const simulation_outputs& b)
{
    return same_bits(a.trial_results, b.trial_results) && same_bits(a.bin_centres, b.bin_centres) &&
           same_bits(a.bin_shares, b.bin_shares) && a.failure_flag[0] == b.failure_flag[0] &&
           same_bits(a.percentiles, b.percentiles) && same_bits(a.mean_result, b.mean_result);
}

// A bin's share is 0.0001 added once per result counted in it: the value
// after n additions, for n from 0 to 10,000. (The shares of several bins can
// add up to a hair above 1 by rounding, so their counts are what is checked.)
inline const std::vector<double>& share_after_additions()
{
    static const std::vector<double> table = [] {
        std::vector<double> t(PROPSIM_TRIAL_COUNT + 1, 0.0);
        for (int n = 1; n <= PROPSIM_TRIAL_COUNT; ++n) t[n] = t[n - 1] + 0.0001;
        return t;
    }();
    return table;
}

// The number of results a share stands for; fails unless it is exactly one
// of the values of share_after_additions.
inline int results_counted(double share)
{
    const std::vector<double>& table = share_after_additions();
    const auto at = std::lower_bound(table.begin(), table.end(), share);
    require(at != table.end() && *at == share, "a bin share is not a whole count of 0.0001");
    return static_cast<int>(at - table.begin());
}

inline void check_outputs(const simulation_input& in, const simulation_outputs& out)
{
    for (const auto* b : {&out.trial_results, &out.bin_centres, &out.bin_shares, &out.percentiles,
                          &out.mean_result})
        require(b->canaries_intact(), "a write outside a double output buffer");
    require(out.failure_flag.canaries_intact(), "a write outside failure_flag");

    const int flag = out.failure_flag[0];
    require(flag == 0 || flag == 1, "failure_flag is neither 0 nor 1");

    const double* results = out.trial_results.data();
    for (int i = 1; i < PROPSIM_TRIAL_COUNT; ++i)
        require(!propsim::reference::sorts_before(results[i], results[i - 1]),
                "trial_results is not in ascending total order");

    const int measure = in.scenario.measure;
    const int years = in.scenario.holding_years;
    const bool valued = measure >= PROPSIM_NPV_AFTER_TAX && measure <= PROPSIM_NET_AFTER_TAX;
    if (!valued) {
        std::vector<std::uint64_t> got = bit_patterns(results, PROPSIM_TRIAL_COUNT);
        std::vector<std::uint64_t> given =
            bit_patterns(in.caller_results.data(), in.caller_results.size());
        std::sort(got.begin(), got.end());
        std::sort(given.begin(), given.end());
        require(got == given, "trial_results is not the caller's entries rearranged");
    }

    int failures = 0;
    for (int i = 0; i < PROPSIM_TRIAL_COUNT; ++i)
        if (results[i] == PROPSIM_NO_SOLUTION) ++failures;
    if (valued && (years < 1 || years > PROPSIM_YEAR_COUNT))
        require(failures == PROPSIM_TRIAL_COUNT,
                "a holding period outside 1 to 30 gave a trial a result");
    require(flag == (failures >= 99 ? 1 : 0), "failure_flag disagrees with the failure count");

    int counted = 0;
    for (int k = 0; k < PROPSIM_BIN_COUNT; ++k) {
        const double share = out.bin_shares[k];
        require(share >= 0.0 && share <= 1.0, "a bin share outside 0 to 1");
        counted += results_counted(share);
    }
    require(counted == PROPSIM_TRIAL_COUNT - failures,
            "the bins do not count every result that is not NO_SOLUTION");

    for (int k = 0; k < PROPSIM_PERCENTILE_COUNT; ++k)
        require(std::bit_cast<std::uint64_t>(out.percentiles[k]) ==
                    std::bit_cast<std::uint64_t>(results[100 * (k + 1)]),
                "a percentile is not the sorted entry at its position");

    if (failures == PROPSIM_TRIAL_COUNT)
        require(out.mean_result[0] == PROPSIM_NO_SOLUTION,
                "mean_result is not NO_SOLUTION when every trial failed");
}

}  // namespace fuzz
