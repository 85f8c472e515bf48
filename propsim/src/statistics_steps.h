// The sort and the statistics of a call's results, compiled once for each
// width's instruction set in a source of its own (statistics_<width>.cpp),
// like the trial loop: every step is an integer operation, a comparison or
// one rounded operation in the order the formulas are written, so every width
// gives the same bits, and the wider ones take fewer instructions (the same
// operations in their three-operand forms, with more registers). Everything
// here has internal linkage, so that no code compiled for a wide
// instruction set can be picked by the linker for a caller elsewhere.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "statistics.h"
#include "valuation.h"

namespace propsim {

namespace {

// One trial's share of all of them, counted into its bin.
inline constexpr double SHARE_PER_TRIAL = 1.0 / TRIAL_COUNT;
// Percentile k (from 0) is the sorted result at PERCENTILE_SPACING x (k + 1):
// the percentiles divide the trials into PERCENTILE_COUNT + 1 equal parts.
inline constexpr int PERCENTILE_SPACING = TRIAL_COUNT / (PERCENTILE_COUNT + 1);
static_assert(TRIAL_COUNT % (PERCENTILE_COUNT + 1) == 0, "the percentiles fall on whole trials");
inline constexpr double FIRST_MAXIMUM = -1e10;
inline constexpr double FIRST_MINIMUM = 1e10;
inline constexpr double LAST_EDGE_LIFT = 0.01;

// Maps a double onto an unsigned key whose order is the IEEE total order:
// negative values by descending bit pattern, then positive ones ascending.
// Without a branch, so that a pass over the results takes several at a time.
// Within one value bucket (below) the results are all numbers, or all NaNs,
// and this order is the sorted one: -0.0 before +0.0, and among NaNs those
// with the sign bit first, each group in the order of its bit patterns.
std::uint64_t total_order_key(double x)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t sign = static_cast<std::uint64_t>(static_cast<std::int64_t>(bits) >> 63);
    return bits ^ (sign | (std::uint64_t{1} << 63));
}

double from_total_order_key(std::uint64_t key)
{
    const std::uint64_t sign = static_cast<std::uint64_t>(static_cast<std::int64_t>(~key) >> 63);
    return std::bit_cast<double>(key ^ (sign | (std::uint64_t{1} << 63)));
}

// While they are sorted, the results are held as their keys: doubles whose
// bit patterns are the keys, only ever copied, never computed with.
std::uint64_t key_at(const double* keys, int i) { return std::bit_cast<std::uint64_t>(keys[i]); }
void put_key(double* keys, int i, std::uint64_t key) { keys[i] = std::bit_cast<double>(key); }

inline constexpr int SMALL_RUN = 32;    // runs this short are not radix sorted
inline constexpr int NETWORK_RUN = 16;  // runs this short go through a sorting network

void insertion_sort(double* keys, int n)
{
    for (int i = 1; i < n; ++i) {
        const std::uint64_t v = key_at(keys, i);
        int j = i;
        for (; j > 0 && key_at(keys, j - 1) > v; --j) put_key(keys, j, key_at(keys, j - 1));
        put_key(keys, j, v);
    }
}

// A sorting network: a fixed sequence of exchanges, each of which puts the
// smaller of two keys at the lower place. It takes no branch that depends on
// the keys, where an insertion sort mispredicts about once a key.
struct exchange {
    std::uint8_t lower;
    std::uint8_t upper;
};

struct sorting_network {
    exchange exchanges[63] = {};  // Batcher's network of 16 has 63
    int size = 0;
};

// Batcher's odd-even merge sort of NETWORK_RUN places, without the exchanges
// that reach place n or beyond: keys larger than any there would never move
// down from those places, so the exchanges left sort the first n.
constexpr sorting_network network_of(int n)
{
    sorting_network net;
    constexpr int N = NETWORK_RUN;
    for (int p = 1; p < N; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < N; j += 2 * k)
                for (int i = 0; i < k && i < N - j - k; ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < n)
                        net.exchanges[net.size++] = {static_cast<std::uint8_t>(i + j),
                                                     static_cast<std::uint8_t>(i + j + k)};
    return net;
}

constexpr auto SORTING_NETWORKS = [] {
    std::array<sorting_network, NETWORK_RUN + 1> all{};
    for (int n = 0; n <= NETWORK_RUN; ++n) all[n] = network_of(n);
    return all;
}();
static_assert(SORTING_NETWORKS[NETWORK_RUN].size == 63);

// The network of n keys written out: the keys are held in locals and every
// exchange names its two at compile time, so that the keys stay in registers
// (or in places the compiler chose) between exchanges, rather than each
// exchange reading its places from the table and its keys from the run.
template <int N, std::size_t... E>
void sort_by_network(double* keys, std::index_sequence<E...>)
{
    std::uint64_t k[N];
    for (int i = 0; i < N; ++i) k[i] = key_at(keys, i);
    const auto exchange_keys = [&k](int lower, int upper) __attribute__((always_inline))
    {
        const std::uint64_t a = k[lower];
        const std::uint64_t b = k[upper];
        k[lower] = b < a ? b : a;
        k[upper] = b < a ? a : b;
    };
    (exchange_keys(SORTING_NETWORKS[N].exchanges[E].lower, SORTING_NETWORKS[N].exchanges[E].upper),
     ...);
    for (int i = 0; i < N; ++i) put_key(keys, i, k[i]);
}

template <int N>
void sort_by_network(double* keys)
{
    if constexpr (N > 1) {
        sort_by_network<N>(keys, std::make_index_sequence<SORTING_NETWORKS[N].size>{});
    } else {
        (void)keys;  // a run of 0 or 1 keys is sorted
    }
}

using run_sort = void (*)(double*);

template <std::size_t... N>
constexpr std::array<run_sort, sizeof...(N)> networks_written_out(std::index_sequence<N...>)
{
    return {&sort_by_network<static_cast<int>(N)>...};
}

constexpr auto NETWORK_SORTS = networks_written_out(std::make_index_sequence<NETWORK_RUN + 1>{});

// Sorts a run of at most SMALL_RUN keys.
void sort_small_run(double* keys, int n)
{
    if (n > NETWORK_RUN) {
        insertion_sort(keys, n);
        return;
    }
    NETWORK_SORTS[n](keys);
}

// A radix sort's digit: the more keys, the more bits, up to a byte, so that
// a short run does not pay for passes over 256 digits that its keys mostly
// leave empty (a run of 40 keys gets 16 digits).
inline constexpr int MOST_DIGIT_BITS = 8;
inline constexpr int FEW_KEYS = 256;  // fewer keys than this take at most 6 bits a digit

int digit_bits_for(int n)
{
    const int bits = static_cast<int>(std::bit_width(static_cast<unsigned>(n))) - 2;
    return bits < MOST_DIGIT_BITS ? bits : MOST_DIGIT_BITS;
}
static_assert(TRIAL_COUNT < 65536, "a digit's count and places fit in 16 bits");

void radix_sort(double* keys, int n);

// Sorts the keys in place, by the digit of the highest bits in which they
// differ and then each digit's keys by the bits below it: a
// most-significant-digit radix sort that moves each key straight into its
// place, passing over the bits that all keys share. Two keys are equal only
// when their doubles are the same bits, so the sorted array is the same
// whatever correct sort makes it. A level's counts are sized for its most
// digits: each level takes at least four bits, so runs of few keys, which
// go deepest, hold the smallest arrays.
template <int MAX_BITS>
void radix_sort_by_digits(double* keys, int n)
{
    // The highest bit in which any key differs from the first, found in one
    // pass: the keys share every bit above it.
    const std::uint64_t first_key = key_at(keys, 0);
    std::uint64_t differing = 0;
    for (int i = 1; i < n; ++i) differing |= key_at(keys, i) ^ first_key;
    if (differing == 0) return;  // all the same bits
    const int top = 63 - std::countl_zero(differing);
    const int bits = std::min({digit_bits_for(n), MAX_BITS, top + 1});
    const int shift = top + 1 - bits;
    const int digits = 1 << bits;
    const auto digit_mask = static_cast<std::uint64_t>(digits - 1);
    const auto digit_of = [&](std::uint64_t key) {
        return static_cast<int>((key >> shift) & digit_mask);
    };
    std::uint16_t count[1 << MAX_BITS] = {};
    for (int i = 0; i < n; ++i) ++count[digit_of(key_at(keys, i))];
    std::uint16_t next[1 << MAX_BITS];  // each digit's first place not yet holding one of its keys
    int start = 0;
    for (int d = 0; d < digits; ++d) {
        next[d] = static_cast<std::uint16_t>(start);
        start += count[d];
    }
    int digit_end = 0;
    for (int d = 0; d < digits; ++d) {
        digit_end += count[d];
        while (next[d] < digit_end) {
            // Follow the chain of displaced keys until one belongs here.
            std::uint64_t key = key_at(keys, next[d]);
            for (int e = digit_of(key); e != d; e = digit_of(key)) {
                const std::uint64_t displaced = key_at(keys, next[e]);
                put_key(keys, next[e]++, key);
                key = displaced;
            }
            put_key(keys, next[d]++, key);
        }
    }
    if (shift == 0) return;
    int first = 0;
    for (int d = 0; d < digits; ++d) {
        if (count[d] > 1) radix_sort(keys + first, count[d]);
        first += count[d];
    }
}

void radix_sort(double* keys, int n)
{
    if (n <= SMALL_RUN) {
        sort_small_run(keys, n);
    } else if (n < FEW_KEYS) {
        radix_sort_by_digits<6>(keys, n);
    } else {
        radix_sort_by_digits<MOST_DIGIT_BITS>(keys, n);
    }
}
static_assert(SMALL_RUN >= 32 && FEW_KEYS <= 256, "four bits at least a digit, six below FEW_KEYS");

// Before the keys are sorted, the results are spread by value over
// VALUE_BUCKETS buckets of equal width between the smallest and the largest
// result other than NO_SOLUTION (which would stretch the span of the
// rate measures a hundred million times), or a narrower span where a few
// results lie far out (buckets_of): trial results lie close together,
// so each bucket mostly holds a few, and then only the keys within each
// bucket are sorted. Every
// step of a bucket's formula is a rounded operation that never reverses an
// order, so a larger result never lands in a lower bucket; -0.0 and +0.0
// share one, NaNs have one of their own after every other. Without a finite,
// nonzero span (all the same, or more than the doubles hold) everything is
// in one bucket. About five results a bucket: fewer buckets to sweep than
// with 4,096, and shorter runs to sort than with 1,536, measured faster than
// either. Results bunch in the middle of their span, so most of them share a
// bucket with 8 to 20 others (the sorting networks' runs).
inline constexpr int VALUE_BUCKETS = 2048;

struct value_buckets {
    double lowest;
    double scale;  // buckets per unit of value; 0 without a usable span

    // The bucket's place clamped rather than branched on, since a share of
    // the results lies beyond the span: `b > 0.0 ? b : 0.0` also takes the
    // not-a-number of an infinite result times a scale of 0 to bucket 0. A
    // NaN's bucket is picked last, also without a branch: with none, a loop
    // over many results works out several at once in vectors.
    int operator()(double x) const
    {
        const double b = (x - lowest) * scale;
        const double clamped = std::min(b > 0.0 ? b : 0.0, VALUE_BUCKETS - 1.0);
        const int place = static_cast<int>(clamped);
        return x != x ? VALUE_BUCKETS : place;  // NaN
    }
};

// The span comes from a sample of SPAN_SAMPLE results taken evenly over
// the trials, before any pass over them all, so that one pass counts the
// buckets (the bins' extremes are read off the sorted results); the results
// beyond the span share the end buckets. Where a few results lie far out (the rate
// measures' highest rates), a span between the sample's extremes would
// crowd all the others into a few buckets: so when the span between the
// sample's SPAN_RANK-th smallest and largest is under a 2 SPAN_NARROWING-th
// of the extremes' span, the buckets cover that span instead, else the span
// between the second smallest and largest when that is under a
// SPAN_NARROWING-th. (The rate measures' results bunch, the present values'
// spread evenly: the fourth extremes alone crowded the present values' end
// buckets, the second alone left the rates' middle buckets crowded.) A
// sample of fewer than SPAN_SAMPLE_USABLE finite results other than
// NO_SOLUTION (nearly every trial failed, say) gives way to the extremes of
// them all.
inline constexpr int SPAN_SAMPLE = 128;
inline constexpr int SPAN_SAMPLE_USABLE = 16;
inline constexpr int SPAN_RANK = 4;
inline constexpr double SPAN_NARROWING = 2.0;

bool usable_for_span(double x) { return x - x == 0.0 && x != NO_SOLUTION; }  // finite

value_buckets buckets_between(double lowest, double highest)
{
    const double span = highest - lowest;
    const double scale = span > 0.0 && span - span == 0.0 ? VALUE_BUCKETS / span : 0.0;
    return {lowest, scale};
}

// The extremes of every usable result, for a sample that has too few.
[[gnu::noinline]] value_buckets buckets_over_all(const double* results, int n)
{
    double lowest = __builtin_inf();
    double highest = -__builtin_inf();
    for (int i = 0; i < n; ++i) {
        const double x = results[i];
        const bool usable = usable_for_span(x);
        lowest = usable && x < lowest ? x : lowest;
        highest = usable && x > highest ? x : highest;
    }
    return buckets_between(lowest, highest);
}

value_buckets buckets_of(const double* results, int n)
{
    // The SPAN_RANK smallest and largest of the sample, in order, in one
    // pass: each value moves down (up) the short list past the larger
    // (smaller) ones.
    double low[SPAN_RANK];
    double high[SPAN_RANK];
    for (int k = 0; k < SPAN_RANK; ++k) {
        low[k] = __builtin_inf();
        high[k] = -__builtin_inf();
    }
    int usable = 0;
    for (int i = 0; i < SPAN_SAMPLE; ++i) {
        double x = results[static_cast<long>(i) * n / SPAN_SAMPLE];
        if (!usable_for_span(x)) continue;
        ++usable;
        double y = x;
        for (int k = 0; k < SPAN_RANK; ++k) {
            const double smaller = std::min(low[k], x);
            x = std::max(low[k], x);
            low[k] = smaller;
            const double larger = std::max(high[k], y);
            y = std::min(high[k], y);
            high[k] = larger;
        }
    }
    if (usable < SPAN_SAMPLE_USABLE) return buckets_over_all(results, n);
    const double widest = high[0] - low[0];
    constexpr int INNER = SPAN_RANK - 1;
    if ((high[INNER] - low[INNER]) * (2 * SPAN_NARROWING) < widest)
        return buckets_between(low[INNER], high[INNER]);
    if ((high[1] - low[1]) * SPAN_NARROWING < widest) return buckets_between(low[1], high[1]);
    return buckets_between(low[0], high[0]);
}

using bucket_starts = std::uint16_t[VALUE_BUCKETS + 2];  // each bucket's first place, then n

// Moves every result into its bucket, in place, as its key. Each sweep visits every
// place of every bucket not yet settled and swaps the result there into the
// next place of its own bucket, which settles it; the visits of a sweep do not
// wait on each other (unlike following one chain of displaced results), and
// sweeps repeat until every bucket is settled.
// Not inlined: its places leave the stack before the buckets are sorted, so
// that a sort's deepest stack holds one array of buckets, not two.
[[gnu::noinline]] void spread_by_value(double* results, const value_buckets& bucket,
                                       const bucket_starts& first)
{
    std::uint16_t next[VALUE_BUCKETS + 1];
    // The buckets not yet settled, in order: a settled bucket stays settled,
    // so the sweeps after the first pass over the others.
    std::uint16_t unsettled[VALUE_BUCKETS + 1];
    int unsettled_count = 0;
    for (int d = 0; d <= VALUE_BUCKETS; ++d) {
        next[d] = first[d];
        if (first[d] < first[d + 1]) unsettled[unsettled_count++] = static_cast<std::uint16_t>(d);
    }
    while (unsettled_count > 0) {
        int still = 0;
        for (int u = 0; u < unsettled_count; ++u) {
            const int d = unsettled[u];
            const int end = first[d + 1];
            for (int place = next[d]; place < end; ++place) {
                const double x = results[place];
                const int target = next[bucket(x)]++;
                results[place] = results[target];
                put_key(results, target, total_order_key(x));
            }
            if (next[d] < end) unsettled[still++] = static_cast<std::uint16_t>(d);
        }
        unsettled_count = still;
    }
}

// Ascending, in place, each result left as its key (from_total_order_key
// gives it back), from the buckets' counts. Neighbouring buckets of numbers
// are sorted as one run while their keys together fit one sorting network:
// a bucket's keys all lie below the next one's, so the run sorted whole is
// its buckets sorted one by one, and the buckets (five keys each on
// average) take 600 to 800 calls rather than 2,049, each of which picks its
// network by the run's count, an indirect branch whose target changes from
// call to call.
void sort_into_keys(double* results, const value_buckets& bucket, bucket_starts& first)
{
    for (int d = 0; d <= VALUE_BUCKETS; ++d) first[d + 1] += first[d];
    spread_by_value(results, bucket, first);
    // The NaNs' bucket is sorted on its own: their keys do not follow the
    // numbers' in the keys' order.
    int run = first[0];  // the first place of the buckets not yet sorted
    for (int d = 0; d < VALUE_BUCKETS; ++d) {
        if (first[d + 1] - run <= NETWORK_RUN) continue;
        radix_sort(results + run, first[d] - run);
        run = first[d];
    }
    radix_sort(results + run, first[VALUE_BUCKETS] - run);
    radix_sort(results + first[VALUE_BUCKETS], first[VALUE_BUCKETS + 1] - first[VALUE_BUCKETS]);
}

// Counts the results of each bucket into first[bucket + 1]: a chunk's
// buckets are worked out first, in a loop without stores to the counts that
// the compiler takes several results at a time, then counted one by one.
inline constexpr int COUNT_CHUNK = 256;

void count_buckets(const double* results, int n, const value_buckets& bucket, bucket_starts& first)
{
    std::uint16_t chunk[COUNT_CHUNK];
    for (int from = 0; from < n; from += COUNT_CHUNK) {
        const int size = std::min(COUNT_CHUNK, n - from);
        for (int i = 0; i < size; ++i)
            chunk[i] = static_cast<std::uint16_t>(bucket(results[from + i]));
        for (int i = 0; i < size; ++i) ++first[chunk[i] + 1];
    }
}

// Where the NO_SOLUTION entries stand among the sorted keys: equal results
// are the same bits, so they stand together, from `first` up to `end`.
struct failures_place {
    int first;
    int end;
};

// The first of the n sorted keys that is not below `key` (above it, with
// `above`), by halving.
int first_key_from(const double* keys, int n, std::uint64_t key, bool above)
{
    int low = 0;
    while (n > 0) {
        const int half = n / 2;
        const std::uint64_t k = key_at(keys, low + half);
        if (k < key || (above && k == key)) {
            low += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    return low;
}

failures_place failures_among_sorted_keys(const double* keys, int n)
{
    const std::uint64_t failure = total_order_key(NO_SOLUTION);
    return {first_key_from(keys, n, failure, false), first_key_from(keys, n, failure, true)};
}

// The extremes of the results, NO_SOLUTION left out (and NaN, which no
// comparison takes), from FIRST_MINIMUM and FIRST_MAXIMUM, as the trials'
// running extremes would end; read off the ends of the sorted keys, whose
// NaNs start at numbers_end, rather than taken over every result. Which of
// two equal zeros is taken can differ from the running extremes, and no
// bin's edge or centre shows it: any zero plus a nonzero width is the width,
// and with a width of zero every result counted is a zero and the width
// +0.0, whose sum with either zero is +0.0.
struct extremes {
    double minimum;
    double maximum;
};

extremes extremes_of_sorted_keys(const double* keys, int numbers_end, failures_place failures)
{
    const int lowest = failures.first > 0 ? 0 : failures.end;
    const int highest = failures.end < numbers_end ? numbers_end - 1 : failures.first - 1;
    if (lowest >= numbers_end || highest < 0) return {FIRST_MINIMUM, FIRST_MAXIMUM};
    const double low = from_total_order_key(key_at(keys, lowest));
    const double high = from_total_order_key(key_at(keys, highest));
    return {low < FIRST_MINIMUM ? low : FIRST_MINIMUM, high > FIRST_MAXIMUM ? high : FIRST_MAXIMUM};
}

// Takes the sorted results from..to back from their keys and counts each
// into the tally (the caller leaves the NO_SOLUTION entries out, which
// stand together, so that no result is tested for it): the bin cursor only moves
// forward and stops at the last bin, which therefore also takes any result
// that no upper edge exceeds (NaN too); the current bin's share is added up
// in a register and stored when the cursor leaves it, rather than each
// addition waiting on the store of the one before.
struct tally {
    const double* upper_edges;
    double* bin_shares;
    int bin;
    double share;
    double sum;
};

void count_results(double* results, int from, int to, tally& t)
{
    tally local = t;  // in registers: the stores into the results cannot reach it
    double edge = local.upper_edges[local.bin];
    for (int c = from; c < to; ++c) {
        const double r = from_total_order_key(key_at(results, c));
        results[c] = r;
        while (!(edge > r) && local.bin < BIN_COUNT - 1) {
            local.bin_shares[local.bin] = local.share;
            local.share = 0.0;
            edge = local.upper_edges[++local.bin];
        }
        local.share = local.share + SHARE_PER_TRIAL;
        local.sum = local.sum + r;
    }
    t = local;
}

// summarise_results in this source's instruction set.
void summarise_in_this_width(const outcome_buffers& out)
{
    double* const results = out.trial_results;

    const value_buckets bucket = buckets_of(results, TRIAL_COUNT);
    bucket_starts first = {};
    count_buckets(results, TRIAL_COUNT, bucket, first);
    sort_into_keys(results, bucket, first);
    // The NaNs' keys of either sign follow every number's in their bucket
    // of their own, not in the keys' order: only the numbers are searched.
    const int numbers_end = first[VALUE_BUCKETS];
    const failures_place failed = failures_among_sorted_keys(results, numbers_end);
    const auto [minimum, maximum] = extremes_of_sorted_keys(results, numbers_end, failed);

    const double width = (maximum - minimum) / BIN_COUNT;
    double upper_edges[BIN_COUNT];
    upper_edges[0] = minimum + width;
    out.bin_centres[0] = canonical_nan(minimum + 0.5 * width);
    for (int k = 1; k < BIN_COUNT; ++k) {
        upper_edges[k] = upper_edges[k - 1] + width;
        out.bin_centres[k] = canonical_nan(out.bin_centres[k - 1] + width);
    }
    for (int k = 0; k < BIN_COUNT; ++k) out.bin_shares[k] = 0.0;
    upper_edges[BIN_COUNT - 1] = upper_edges[BIN_COUNT - 1] + LAST_EDGE_LIFT;

    // The results below the failures, then those above them, in order.
    tally t{upper_edges, out.bin_shares, 0, 0.0, 0.0};
    count_results(results, 0, failed.first, t);
    for (int c = failed.first; c < failed.end; ++c) results[c] = NO_SOLUTION;
    count_results(results, failed.end, TRIAL_COUNT, t);
    out.bin_shares[t.bin] = t.share;

    const int failures = failed.end - failed.first;
    const double sum = t.sum;
    *out.mean_result =
        failures == TRIAL_COUNT ? NO_SOLUTION : canonical_nan(sum / (TRIAL_COUNT - failures));
    for (int k = 0; k < PERCENTILE_COUNT; ++k)
        out.percentiles[k] = results[PERCENTILE_SPACING * (k + 1)];
    *out.failure_flag = failures >= FAILURE_LIMIT ? 1 : 0;
}

}  // namespace

}  // namespace propsim
