// What one census_lookup costs: a code found in the table, and one that is not.
// Codes are taken in a shuffled order, as a host looking up unrelated areas
// would pass them, so that the search does not run on a warm path.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "zipstats.h"

namespace {

struct all_outputs {
    std::array<double, 13> statistics;
    double reserved;
};

double lookup(int zip_code, all_outputs& out)
{
    double* s = out.statistics.data();
    return census_lookup(zip_code, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8],
                         &s[9], &s[10], &s[11], &s[12], &out.reserved);
}

// Codes from 1 to 99999 that do, or do not, give at least one statistic.
std::vector<int> shuffled_codes(bool with_statistics)
{
    std::vector<int> codes;
    all_outputs out{};
    for (int code = 1; code <= 99999; ++code) {
        lookup(code, out);
        const bool found = std::any_of(out.statistics.begin(), out.statistics.end(),
                                       [](double v) { return v != ZIPSTATS_NOT_AVAILABLE; });
        if (found == with_statistics) codes.push_back(code);
    }
    std::shuffle(codes.begin(), codes.end(), std::mt19937(12345));
    return codes;
}

void run(benchmark::State& state, const std::vector<int>& codes)
{
    all_outputs out{};
    std::size_t next = 0;
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(lookup(codes[next], out));
        benchmark::DoNotOptimize(out);
        next = next + 1 == codes.size() ? 0 : next + 1;
    }
}

void BM_lookup_found(benchmark::State& state)
{
    static const std::vector<int> codes = shuffled_codes(true);
    run(state, codes);
}

void BM_lookup_absent(benchmark::State& state)
{
    static const std::vector<int> codes = shuffled_codes(false);
    run(state, codes);
}

BENCHMARK(BM_lookup_found);
BENCHMARK(BM_lookup_absent);

}  // namespace
