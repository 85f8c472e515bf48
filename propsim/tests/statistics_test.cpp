#include "statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>

#include "reference/statistics.h"
#include "test_support.h"
#include "valuation.h"

namespace {

using namespace propsim;
using namespace propsim_test;

// 0.0001 added `count` times, as the tally does.
double share_of(int count)
{
    double share = 0.0;
    for (int i = 0; i < count; ++i) share = share + 0.0001;
    return share;
}

struct summary : outputs {
    explicit summary(std::vector<double> results)
    {
        trial_results = std::move(results);
        summarise_results(buffers());
    }
};

std::vector<double> shuffled(std::vector<double> v)
{
    std::shuffle(v.begin(), v.end(), std::mt19937(7));
    return v;
}

TEST(Statistics, ResultsZeroTo9999)
{
    std::vector<double> j(TRIAL_COUNT);
    std::iota(j.begin(), j.end(), 0.0);
    const summary s(shuffled(j));

    const double width = 9999.0 / 24;
    EXPECT_EQ(width, 416.625);
    double centre = 0.0 + 0.5 * width;
    for (int k = 0; k < BIN_COUNT; ++k) {
        EXPECT_EQ(bits_of(s.bin_centres[k]), bits_of(centre)) << k;
        centre = centre + width;
    }
    const int counts[BIN_COUNT] = {417, 417, 416, 417, 417, 416, 417, 416, 417, 417, 416, 417,
                                   417, 416, 417, 416, 417, 417, 416, 417, 417, 416, 417, 417};
    for (int k = 0; k < BIN_COUNT; ++k)
        EXPECT_EQ(bits_of(s.bin_shares[k]), bits_of(share_of(counts[k]))) << k;
    EXPECT_EQ(s.trial_results, j);
    EXPECT_EQ(s.mean_result, 4999.5);
    for (int k = 0; k < PERCENTILE_COUNT; ++k) EXPECT_EQ(s.percentiles[k], 100.0 * (k + 1));
    EXPECT_EQ(s.failure_flag, 0);
}

TEST(Statistics, TwoValuesFillTheEndBins)
{
    std::vector<double> v(TRIAL_COUNT, 0.0);
    std::fill(v.begin() + 5000, v.end(), 24.0);
    const summary s(shuffled(v));
    for (int k = 0; k < BIN_COUNT; ++k) {
        EXPECT_EQ(s.bin_centres[k], k + 0.5);
        EXPECT_EQ(s.bin_shares[k], k == 0 || k == 23 ? share_of(5000) : 0.0) << k;
    }
    EXPECT_LT(s.bin_shares[0], 0.5);
    EXPECT_EQ(s.mean_result, 12.0);
    for (int k = 0; k < PERCENTILE_COUNT; ++k) EXPECT_EQ(s.percentiles[k], k < 49 ? 0.0 : 24.0);
    EXPECT_EQ(s.trial_results, v);
}

TEST(Statistics, OneValueFallsInTheLastBin)
{
    const double v = -1234.5;
    const summary s(std::vector<double>(TRIAL_COUNT, v));
    for (int k = 0; k < BIN_COUNT; ++k) {
        EXPECT_EQ(s.bin_centres[k], v);
        EXPECT_EQ(s.bin_shares[k], k == 23 ? share_of(10000) : 0.0);
    }
    EXPECT_LT(s.bin_shares[23], 1.0);
    for (const double p : s.percentiles) EXPECT_EQ(p, v);
    EXPECT_EQ(s.mean_result, v);
}

// Failures (NO_SOLUTION entries) among results 1, 2, 3, ...
std::vector<double> with_failures(int failures)
{
    std::vector<double> v(TRIAL_COUNT);
    for (int c = 0; c < TRIAL_COUNT; ++c) v[c] = c < failures ? NO_SOLUTION : c + 1.0;
    return shuffled(v);
}

TEST(Statistics, FailureFlagRisesAt99)
{
    EXPECT_EQ(summary(with_failures(98)).failure_flag, 0);
    EXPECT_EQ(summary(with_failures(99)).failure_flag, 1);

    std::vector<double> near_miss = with_failures(98);
    std::replace(near_miss.begin(), near_miss.end(), 7.0, -100000000.0);  // a result
    EXPECT_EQ(summary(near_miss).failure_flag, 0);
}

TEST(Statistics, FailuresStandAtTheirSortedPlace)
{
    const summary s(with_failures(150));
    EXPECT_EQ(s.percentiles[0], NO_SOLUTION);
    EXPECT_EQ(s.percentiles[1], 201.0);
    double sum = 0.0;
    for (int c = 150; c < TRIAL_COUNT; ++c) sum = sum + (c + 1.0);
    EXPECT_EQ(s.mean_result, sum / 9850);
    double shares = 0.0;
    for (const double x : s.bin_shares) shares += x;
    EXPECT_NEAR(shares, 0.985, 1e-9);
}

TEST(Statistics, AResultBelowNoSolutionStillCounts)
{
    std::vector<double> v = with_failures(10);
    const double low = -2e8;
    std::replace(v.begin(), v.end(), 500.0, low);
    const summary s(v);
    EXPECT_EQ(s.trial_results[0], low);
    EXPECT_EQ(s.trial_results[1], NO_SOLUTION);
    EXPECT_EQ(s.bin_shares[0], 0.0001);
    EXPECT_EQ(s.bin_centres[0], low + 0.5 * ((10000.0 - low) / 24));
}

TEST(Statistics, AllFailed)
{
    const summary s(std::vector<double>(TRIAL_COUNT, NO_SOLUTION));
    const double width = (-1e10 - 1e10) / 24;
    EXPECT_EQ(s.bin_centres[0], 1e10 + 0.5 * width);
    EXPECT_NEAR(s.bin_centres[23], -1e10 - 0.5 * width, 1e-3);
    for (const double x : s.bin_shares) EXPECT_EQ(x, 0.0);
    for (const double p : s.percentiles) EXPECT_EQ(p, NO_SOLUTION);
    EXPECT_EQ(s.mean_result, NO_SOLUTION);
    EXPECT_EQ(s.failure_flag, 1);
}

TEST(Statistics, OneResultAmongFailures)
{
    std::vector<double> v(TRIAL_COUNT, NO_SOLUTION);
    v[4321] = 77.25;
    const summary s(v);
    EXPECT_EQ(s.mean_result, 77.25);
    for (int k = 0; k < BIN_COUNT; ++k) {
        EXPECT_EQ(s.bin_centres[k], 77.25);
        EXPECT_EQ(s.bin_shares[k], k == 23 ? 0.0001 : 0.0);
    }
    EXPECT_EQ(s.failure_flag, 1);
    EXPECT_EQ(s.trial_results[9999], 77.25);
}

TEST(Statistics, NanSortsLastCountsInTheLastBinAndSpoilsTheMean)
{
    std::vector<double> v = with_failures(0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int c = 0; c < TRIAL_COUNT; c += 3) v[c] = c % 2 ? nan : -nan;
    const summary s(v);

    const auto first_nan = std::find_if(s.trial_results.begin(), s.trial_results.end(),
                                        [](double x) { return std::isnan(x); });
    EXPECT_TRUE(
        std::all_of(first_nan, s.trial_results.end(), [](double x) { return std::isnan(x); }));
    EXPECT_TRUE(std::is_sorted(s.trial_results.begin(), first_nan));
    EXPECT_EQ(s.trial_results.end() - first_nan, 3334);
    double shares = 0.0;
    for (const double x : s.bin_shares) shares = shares + x;
    EXPECT_NEAR(shares, 1.0, 1e-9);
    EXPECT_GT(s.bin_shares[23], share_of(3334));  // every NaN, and the top results
    // NaNs of both signs meet in the sum: the mean is the one quiet NaN,
    // whichever the processor kept.
    EXPECT_EQ(bits_of(s.mean_result), bits_of(std::numeric_limits<double>::quiet_NaN()));
}

TEST(Statistics, InfiniteResultsStayInsideTheBins)
{
    std::vector<double> v = with_failures(0);
    v[10] = std::numeric_limits<double>::infinity();
    v[20] = -std::numeric_limits<double>::infinity();
    const summary s(v);
    EXPECT_EQ(s.trial_results.front(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(s.trial_results.back(), std::numeric_limits<double>::infinity());
    double shares = 0.0;
    for (const double x : s.bin_shares) shares = shares + x;
    EXPECT_NEAR(shares, 1.0, 1e-9);
}

// The results summarised from shuffled order come out as the reference
// sorts them, bit for bit.
void expect_sorted_as_the_reference(std::vector<double> results)
{
    const summary s(shuffled(results));
    std::sort(results.begin(), results.end(), reference::sorts_before);
    for (int i = 0; i < TRIAL_COUNT; ++i)
        ASSERT_EQ(bits_of(s.trial_results[i]), bits_of(results[i])) << "at " << i;
}

// A few zeros of each sign among spread values share a bucket small enough
// for a sorting network: -0.0 still comes before +0.0, as in the reference.
TEST(Statistics, FewZerosOfBothSignsSortNegativeFirst)
{
    std::vector<double> results;
    for (int i = -5000; results.size() < TRIAL_COUNT - 10; ++i)
        if (i != 0) results.push_back(i * 0.5);
    for (int k = 0; k < 5; ++k) {
        results.push_back(0.0);
        results.push_back(-0.0);
    }
    expect_sorted_as_the_reference(results);
}

// Runs of every length from 1 to 40 (the sorting networks' lengths, the
// insertion sort's and the radix sort's), each of values closer together
// than a bucket's width and far from the next run's, so that each run fills
// a bucket of its own, in shuffled order: sorted as the reference sorts.
TEST(Statistics, RunsOfEveryLengthSortAsTheReference)
{
    std::vector<double> results;
    for (int run = 0; results.size() < TRIAL_COUNT; ++run) {
        const int length = run % 40 + 1;
        for (int i = 0; i < length && results.size() < TRIAL_COUNT; ++i)
            results.push_back(run * 1000.0 - 250000.0 + (i % 2 == 0 ? i : -i) * 0.001);
    }
    expect_sorted_as_the_reference(results);
}

// Runs longer than a sorting network takes, of every digit width the radix
// sort picks, each run closer together than a bucket's width: every other run
// of three values repeated over and over (as the rate search's midpoints
// repeat), the others all different, of both signs.
TEST(Statistics, LongRunsWithRepeatedValuesSortAsTheReference)
{
    const int lengths[] = {33, 63, 64, 200, 255, 256, 257, 600, 1500};
    std::vector<double> results;
    for (int run = 0; results.size() < TRIAL_COUNT; ++run) {
        const int length = lengths[run % std::size(lengths)];
        const int distinct = run % 2 == 0 ? 3 : length;
        for (int i = 0; i < length && results.size() < TRIAL_COUNT; ++i)
            results.push_back(run * 1000.0 - 20000.0 +
                              (i % distinct) * (i % 2 == 0 ? 1 : -1) * 0x1p-30);
    }
    expect_sorted_as_the_reference(results);
}

// A plain summary: running extremes over the results in
// trial order, a comparison sort, one tally over the sorted results that
// tests each for NO_SOLUTION. Not a number is made the library's one NaN,
// as the library makes it.
outputs plain_summary(std::vector<double> results)
{
    outputs o;
    double minimum = 1e10;
    double maximum = -1e10;
    for (const double r : results) {
        if (r == NO_SOLUTION) continue;
        if (r > maximum) maximum = r;
        if (r < minimum) minimum = r;
    }
    const double width = (maximum - minimum) / BIN_COUNT;
    double edges[BIN_COUNT];
    edges[0] = minimum + width;
    o.bin_centres[0] = minimum + 0.5 * width;
    for (int k = 1; k < BIN_COUNT; ++k) {
        edges[k] = edges[k - 1] + width;
        o.bin_centres[k] = o.bin_centres[k - 1] + width;
    }
    for (double& c : o.bin_centres) c = canonical_nan(c);
    edges[BIN_COUNT - 1] = edges[BIN_COUNT - 1] + 0.01;
    o.bin_shares.fill(0.0);
    std::sort(results.begin(), results.end(), reference::sorts_before);
    int failures = 0;
    int bin = 0;
    double sum = 0.0;
    for (const double r : results) {
        if (r == NO_SOLUTION) {
            ++failures;
            continue;
        }
        while (bin < BIN_COUNT - 1 && !(edges[bin] > r)) ++bin;
        o.bin_shares[bin] = o.bin_shares[bin] + 0.0001;
        sum = sum + r;
    }
    o.mean_result =
        failures == TRIAL_COUNT ? NO_SOLUTION : canonical_nan(sum / (TRIAL_COUNT - failures));
    for (int k = 0; k < PERCENTILE_COUNT; ++k) o.percentiles[k] = results[100 * (k + 1)];
    o.failure_flag = failures >= 99 ? 1 : 0;
    o.trial_results = results;
    return o;
}

// Where the failures stand among the results and what lies at the ends of
// the sorted results decide the extremes and split the tally: each case's
// whole summary is the plain one's, bit for bit.
TEST(Statistics, SummaryIsThePlainOneWhereverTheFailuresStand)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct results_case {
        const char* name;
        double (*result)(int c);  // of trial c
    };
    const results_case cases[] = {
        {"failures among results above and below them",
         [](int c) { return c % 5 == 0 ? NO_SOLUTION : (c % 3 - 1) * 1.5e8 + c; }},
        {"failures above every result, NaNs above them",
         [](int c) { return c % 4 == 0   ? NO_SOLUTION
                            : c % 4 == 1 ? -nan
                                         : -3e8 + c; }},
        {"failures and NaNs only, nothing counted",
         [](int c) { return c % 2 == 0   ? NO_SOLUTION
                            : c % 3 == 0 ? nan
                                         : -nan; }},
        {"zeros of both signs and failures",
         [](int c) { return c % 3 == 0   ? NO_SOLUTION
                            : c % 3 == 1 ? -0.0
                                         : 0.0; }},
        {"a few zeros of both signs among spread results",
         [](int c) { return c % 1000 == 7 ? (c % 2 ? -0.0 : 0.0) : c * 0.37 - 1800.0; }},
        {"infinities of both signs among failures",
         [](int c) {
             return c % 7 == 0 ? NO_SOLUTION : c % 7 == 1 ? inf : c % 7 == 2 ? -inf : c;
         }},
        {"rates on a grid, repeated, and a few failures",
         [](int c) { return c % 97 == 0 ? NO_SOLUTION : (c * 7919 % 263) * 0x1p-10 - 0.05; }},
        {"one result, the rest failures", [](int c) { return c == 4321 ? -77.25 : NO_SOLUTION; }},
    };
    for (const results_case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<double> v(TRIAL_COUNT);
        for (int c = 0; c < TRIAL_COUNT; ++c) v[c] = k.result(c);
        EXPECT_TRUE(static_cast<const outputs&>(summary(v)) == plain_summary(v));
    }
}

TEST(SortOrder, IsStrictAndTotal)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {-inf, -1.0, -0.0, 0.0, 1.0, inf, nan, -nan};
    for (const double a : values) {
        EXPECT_FALSE(reference::sorts_before(a, a));
        for (const double b : values)
            EXPECT_FALSE(reference::sorts_before(a, b) && reference::sorts_before(b, a))
                << a << " " << b;
    }
    EXPECT_TRUE(reference::sorts_before(-0.0, 0.0));
    EXPECT_TRUE(reference::sorts_before(INFINITY, nan));
    EXPECT_TRUE(reference::sorts_before(INFINITY, -nan));
    EXPECT_TRUE(reference::sorts_before(NO_SOLUTION, -1e8));
}

}  // namespace
