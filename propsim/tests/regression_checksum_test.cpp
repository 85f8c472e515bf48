// Seeded runs whose every output bit and every trace byte are pinned by
// checksums recorded from the straightforward implementation (commit f93835e:
// a whole copy of the record per trial, all thirty years projected, every
// discount factor formed afresh). Any change to the simulation's code must
// leave all of them unchanged; a mismatch means some bit of some output moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "library_host.h"
#include "propsim.h"
#include "reference/statistics.h"
#include "reference/valuation.h"
#include "simulation.h"
#include "statistics.h"
#include "test_support.h"
#include "valuation.h"

namespace {

using namespace propsim;
using namespace propsim_test;

// FNV-1a, 64 bits.
struct fnv1a {
    std::uint64_t state = 14695981039346656037ull;

    void add(const void* data, std::size_t length)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < length; ++i) state = (state ^ p[i]) * 1099511628211ull;
    }
    void add(double x)
    {
        const std::uint64_t b = bits_of(x);
        add(&b, sizeof b);
    }
    template <class Doubles>
    void add_all(const Doubles& xs)
    {
        for (const double x : xs) add(x);
    }
};

std::uint64_t outputs_checksum(const outputs& o)
{
    fnv1a h;
    h.add_all(o.trial_results);
    h.add_all(o.bin_centres);
    h.add_all(o.bin_shares);
    h.add(&o.failure_flag, sizeof o.failure_flag);
    h.add_all(o.percentiles);
    h.add(o.mean_result);
    return h.state;
}

// A trace sink that hashes the lines as they come, byte for byte.
struct hashed_trace {
    fnv1a hash;
    int lines = 0;

    trace_sink sink()
    {
        return {[](void* self, const char* line, std::size_t length) {
                    auto* me = static_cast<hashed_trace*>(self);
                    me->hash.add(line, length);
                    ++me->lines;
                },
                this};
    }
};

// Caller contents for the measures that store nothing: a mix of ordinary
// values, both zeros, NaN, infinities and NO_SOLUTION, in no order.
void fill_caller_entries(outputs& o)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int c = 0; c < TRIAL_COUNT; ++c) {
        switch (c % 11) {
        case 0: o.trial_results[c] = -0.0; break;
        case 1: o.trial_results[c] = 0.0; break;
        case 2: o.trial_results[c] = c % 3 == 0 ? nan : -nan; break;
        case 3: o.trial_results[c] = c % 2 == 0 ? inf : -inf; break;
        case 4: o.trial_results[c] = NO_SOLUTION; break;
        default: o.trial_results[c] = (c * 7919 % 10007) * 0.37 - 1800.0; break;
        }
    }
}

struct checksum_case {
    const char* name;
    std::uint32_t seed;
    int measure;
    int years;
    std::function<void(example_scenario&)> tweak;  // the inputs beyond the example's
    std::uint64_t outputs;
    std::uint64_t trace;
};

void no_tweak(example_scenario&) {}

const double nan = std::numeric_limits<double>::quiet_NaN();

// Every measure at holding periods 1, 10 and 30, then inputs that reach the
// odd corners: branches of the projection, factors at or below zero,
// non-numbers, holding periods outside the contract and caller contents.
const checksum_case cases[] = {
    {"npv_after_1", 101, 1, 1, no_tweak, 0x32e0372798c2a3aaull, 0x8388607ca91d695bull},
    {"npv_after_10", 102, 1, 10, no_tweak, 0xb5d9f485aaf5f12dull, 0xa2ac20108606ce28ull},
    {"npv_after_30", 103, 1, 30, no_tweak, 0xd3ac8173ff11bae0ull, 0xda8f06c4f0d44b81ull},
    {"npv_before_1", 104, 2, 1, no_tweak, 0xbfbca01c7551b0e7ull, 0xa0766e9869d99e0eull},
    {"npv_before_10", 105, 2, 10, no_tweak, 0x04f7c330e4e3f082ull, 0xe348f44d7d3a91c1ull},
    {"npv_before_30", 106, 2, 30, no_tweak, 0x05ac8660cf77e637ull, 0xce0335cd41dd79a9ull},
    {"irr_after_1", 107, 3, 1, no_tweak, 0xa929780ab98f86cbull, 0x076dc89267537eaeull},
    {"irr_after_10", 108, 3, 10, no_tweak, 0xfa34fb21e6481b3bull, 0xf1b1b17bde4faa75ull},
    {"irr_after_30", 109, 3, 30, no_tweak, 0x4f6b9838b2aa7f63ull, 0x3932818254539aa1ull},
    {"irr_before_1", 110, 4, 1, no_tweak, 0x5956876da6586c47ull, 0x2efd33ef851124e8ull},
    {"irr_before_10", 111, 4, 10, no_tweak, 0x6b7fd0e568747420ull, 0x3753c0a880582606ull},
    {"irr_before_30", 112, 4, 30, no_tweak, 0xb849d79be258242dull, 0xf6f00070c0ce7be7ull},
    {"net_after_1", 113, 5, 1, no_tweak, 0xb2b1e46ce5a793ccull, 0xb1d6085c35017cdbull},
    {"net_after_10", 114, 5, 10, no_tweak, 0x8bddaf688a037537ull, 0x72b18811f1c5cdeeull},
    {"net_after_30", 115, 5, 30, no_tweak, 0x5effaecca930d5e4ull, 0x81d58bc9b75e27f4ull},
    {"zero_volatilities", 0, 3, 30,
     [](example_scenario& e) {
         e.price_volatility = e.value_volatility = e.income_volatility = e.loss_volatility = 0.0;
     },
     0x4b61222e7faa8085ull, 0x17603ee5c9006727ull},
    {"negative_taxable_floor", 1, 3, 30, [](example_scenario& e) { e.taxable_floor = -5000.0; },
     0x32d3f1d783e997efull, 0x72bd0805b08b8abfull},
    {"negative_floor_npv", 2, 1, 7, [](example_scenario& e) { e.taxable_floor = -2500.0; },
     0xe3ff94c2ff211869ull, 0xaaa05092d305b7f9ull},
    {"price_in_exponent_form", 3, 2, 10,
     [](example_scenario& e) {
         e.purchase_price = 2500000.0;
         e.price_volatility = 0.3;
     },
     0xfaeb0c9d0d18252dull, 0x79aadcb7649b25f5ull},
    {"factors_below_zero_irr", 0xFFFFFFFFu, 3, 10,
     [](example_scenario& e) {
         e.price_volatility = 0.5;
         e.value_volatility = e.income_volatility = e.loss_volatility = 1.5;
     },
     0x5a98d9f499dcdc2cull, 0x3d1827a3312b8381ull},
    {"factors_below_zero_npv", 4, 1, 30,
     [](example_scenario& e) {
         e.price_volatility = e.value_volatility = e.income_volatility = e.loss_volatility = 2.0;
     },
     0xa7bb92971d10d206ull, 0xe043cbee93f0f187ull},
    {"nan_income_irr", 5, 3, 30, [](example_scenario& e) { e.gross_income[4] = nan; },
     0x537de51ba090ea62ull, 0xdbe2c3de11cb3cceull},
    {"nan_income_before_it", 6, 1, 4, [](example_scenario& e) { e.gross_income[4] = nan; },
     0x6d192b654ba90a11ull, 0x9c3f71430bd5904full},
    {"nan_last_value", 7, 4, 30, [](example_scenario& e) { e.market_value[29] = nan; },
     0x537de51ba090ea62ull, 0x5e2ee5a4d5b900e0ull},
    {"holding_years_0", 8, 1, 0, no_tweak, 0xb1cb3dd4b5ed5e3eull, 0x0fdf4181e6ee15b6ull},
    {"holding_years_31", 9, 3, 31, no_tweak, 0xb1cb3dd4b5ed5e3eull, 0x6b41df88ba7aad41ull},
    // Recorded again when every computed NaN became the one quiet NaN: the
    // mean of these entries (NaNs of both signs among them) was a NaN whose
    // sign varied with the compiler; nothing else of these runs changed.
    {"measure_0_caller_entries", 10, 0, 10, no_tweak, 0x0a991caffd5257d0ull, 0x0d4feee81d3600daull},
    {"measure_6_caller_entries", 11, 6, 30, no_tweak, 0x0a991caffd5257d0ull, 0x3428e27658a01b8eull},
    {"other_draw_factors", 12, 4, 30,
     [](example_scenario& e) {
         e.draw_for_shortfall = 2;
         e.draw_for_capital = 0;
         e.initial_reserve = 60000.0;
     },
     0xe7bd66f44ce8ad4cull, 0xe33743ec7655a82cull},
    {"sale_at_a_loss", 13, 3, 10,
     [](example_scenario& e) {
         for (double& v : e.market_value) v = v * 0.7;
         e.sale_tax_adjustment = growing(100.0, 0.1);
     },
     0x2355bb097c500524ull, 0x6f8faaed61e83801ull},
    {"income_rate_below_recapture", 14, 1, 30,
     [](example_scenario& e) {
         e.income_tax_rate = 0.2;
         e.basis_reduction_b = filled(20000.0);
     },
     0xf8f3160ac3287c0aull, 0xb742a11f80d45fe9ull},
    {"discount_rate_minus_one", 15, 1, 10, [](example_scenario& e) { e.discount_rate = -1.0; },
     0x67cfa194112af86cull, 0x66a23ba82a1143b6ull},
    {"discount_rate_below_minus_one", 16, 2, 30,
     [](example_scenario& e) { e.discount_rate = -1.5; }, 0x67cd03c963ee716eull,
     0xa521195faea5e384ull},
    {"no_growth_year_zero_gain", 17, 5, 1,
     [](example_scenario& e) {
         e.market_value = filled(1000000.0);
         e.selling_cost_rate = 0.0;
         e.acquisition_cost = 0.0;
     },
     0x226e6eaba1ad2397ull, 0xeb6eae6dad012b2cull},
    // No capital spending: the capital term of the reserve draw is -0.0.
    {"no_capital_spending", 18, 2, 30,
     [](example_scenario& e) { e.capital_addition = filled(0.0); }, 0x56c715441814b9cbull,
     0x10690320605ae8d3ull},
    {"no_reserve_no_capital", 19, 3, 10,
     [](example_scenario& e) {
         e.capital_addition = filled(0.0);
         e.initial_reserve = 0.0;
     },
     0xbd6444db6e285dcaull, 0x2e8f4429869adc56ull},
    {"negative_zero_floor", 20, 1, 30, [](example_scenario& e) { e.taxable_floor = -0.0; },
     0x6a20e0f2e059b01dull, 0x64f349c8a41a4243ull},
    // The loan exceeds the price: the value is positive at every rate, so
    // every search widens to the highest rate and ends without a solution.
    {"no_rate_solves", 21, 4, 30, [](example_scenario& e) { e.loan_amount = 3000000.0; },
     0xb1cb3dd4b5ed5e3eull, 0xa4240f0bdf71e008ull},
};

example_scenario inputs_of(const checksum_case& c)
{
    example_scenario e;
    e.measure = c.measure;
    e.holding_years = c.years;
    c.tweak(e);
    return e;
}

outputs fresh_outputs(const checksum_case& c)
{
    outputs o;
    if (c.measure < PROPSIM_NPV_AFTER_TAX || c.measure > PROPSIM_NET_AFTER_TAX)
        fill_caller_entries(o);
    return o;
}

// Every case with the trace and without it, in the widest vectors the
// processor has and in those of the baseline instruction set.
TEST(RegressionChecksum, SeededRunsKeepEveryBitWithAndWithoutTrace)
{
    for (const checksum_case& c : cases) {
        SCOPED_TRACE(c.name);
        const example_scenario e = inputs_of(c);

        outputs traced = fresh_outputs(c);
        hashed_trace trace;
        generator_state g;
        run_simulation(e.inputs(), traced.buffers(), c.seed, g, trace.sink());
        EXPECT_EQ(trace.lines, 3 * TRIAL_COUNT);
        EXPECT_EQ(outputs_checksum(traced), c.outputs)
            << std::hex << "outputs 0x" << outputs_checksum(traced);
        EXPECT_EQ(trace.hash.state, c.trace) << std::hex << "trace 0x" << trace.hash.state;

        for (const vector_width width : {vector_width::widest, vector_width::sse2}) {
            outputs quiet = fresh_outputs(c);
            generator_state h;
            run_simulation(e.inputs(), quiet.buffers(), c.seed, h, trace_sink{}, width);
            EXPECT_TRUE(quiet == traced) << (width == vector_width::widest ? "widest" : "sse2");
        }
    }
}

// The shared library's seeded entry, its trace on file descriptor 1 through
// the standard output stream, gives the same bits as the internal run.
TEST(RegressionChecksum, SeededExportWritesTheSameBitsToStandardOutput)
{
    const simulate_fn simulate = library_simulate();
    ASSERT_NE(simulate, nullptr);
    for (const char* name : {"irr_after_30", "npv_after_10", "price_in_exponent_form"}) {
        SCOPED_TRACE(name);
        const checksum_case* c = nullptr;
        for (const checksum_case& k : cases)
            if (std::strcmp(k.name, name) == 0) c = &k;
        ASSERT_NE(c, nullptr);
        const example_scenario e = inputs_of(*c);
        const propsim_scenario s = e.inputs();

        outputs o = fresh_outputs(*c);
        const propsim_outputs po = o.buffers();
        stdout_redirect capture(temp_path("propsim_checksum"));
        EXPECT_EQ(simulate(&s, &po, c->seed, PROPSIM_TRACE_STDOUT, nullptr, nullptr), PROPSIM_OK);
        const std::string written = capture.contents();
        fnv1a trace;
        trace.add(written.data(), written.size());
        EXPECT_EQ(trace.state, c->trace);
        EXPECT_EQ(outputs_checksum(o), c->outputs);

        outputs quiet = fresh_outputs(*c);
        const propsim_outputs pq = quiet.buffers();
        EXPECT_EQ(simulate(&s, &pq, c->seed, PROPSIM_TRACE_NONE, nullptr, nullptr), PROPSIM_OK);
        EXPECT_TRUE(quiet == o);
    }
}

// The rate searches decide their halvings on an estimate of the present
// value where its bound shows the exact value on the same side of zero and of
// the tolerance. The bound must hold with room to spare: here the exact value
// lies within a quarter of it, over values of every size and sign, rates
// across the searched range and its ends, and every holding period.
TEST(RegressionChecksum, PresentValueEstimateStaysWithinItsBound)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto amount = [&] {
        const double size = std::pow(10.0, unit(random) * 12.0 - 3.0);  // 1e-3 .. 1e9
        return unit(random) < 0.3 ? -size : size;
    };
    const double special_rates[] = {LOWEST_RATE, -0.4999, -0.1,  0.0,         1e-9,
                                    0.1,         0.3,     99.99, HIGHEST_RATE};
    double worst = 0.0;  // the largest |exact - estimate| / bound seen
    for (int n = 0; n < 200000; ++n) {
        const int years = 1 + n % YEAR_COUNT;
        series flows;
        for (double& f : flows) f = amount();
        const double outlay = amount();
        const double sale = amount();
        // Mostly rates near the bottom of the range, where searches end.
        const double span = (HIGHEST_RATE - LOWEST_RATE) * (unit(random) < 0.8 ? 0.01 : 1.0);
        const double rate = n % 10 == 0 ? special_rates[(n / 10) % std::size(special_rates)]
                                        : LOWEST_RATE + unit(random) * span;
        const double exact = present_value_at(rate, outlay, sale, flows.data(), years);
        const value_estimate<double> estimate =
            estimate_present_value_at(rate, outlay, sale, flows.data(), years,
                                      undiscounted_size(outlay, sale, flows.data(), years));
        ASSERT_EQ(bits_of(exact), bits_of(reference::net_present_value(outlay, filled(sale).data(),
                                                                       flows.data(), rate, years)));
        worst = std::max(worst, std::fabs(exact - estimate.value) / estimate.error);
    }
    EXPECT_LT(worst, 0.25);
}

// The results are sorted by a radix sort on keys; it must put them in the
// order of the reference's sorts_before exactly, NaNs of every payload, both zeros, the
// infinities and repeated values included.
TEST(RegressionChecksum, SortMatchesTheComparisonSort)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::mt19937_64 random(11);
    for (int round = 0; round < 20; ++round) {
        outputs o;
        for (double& r : o.trial_results) {
            const std::uint64_t bits = random();
            switch (bits % 8) {
            case 0: r = std::bit_cast<double>(bits | 0x7FF0000000000001ull); break;  // any NaN
            case 1: r = (bits & 2) ? -0.0 : 0.0; break;
            case 2: r = (bits & 2) ? -inf : inf; break;
            case 3: r = static_cast<double>(bits % 5) - 2.0; break;  // repeats
            case 4: r = NO_SOLUTION; break;
            default: r = std::bit_cast<double>(bits); break;  // anything at all
            }
            if (round >= 10 && !std::isnan(r)) r = 1e5 + static_cast<double>(bits % 1000) * 0.25;
        }
        std::vector<double> expected = o.trial_results;
        std::sort(expected.begin(), expected.end(), reference::sorts_before);
        summarise_results(o.buffers());
        for (int c = 0; c < TRIAL_COUNT; ++c)
            ASSERT_EQ(bits_of(o.trial_results[c]), bits_of(expected[c])) << round << " " << c;
    }
}

}  // namespace
