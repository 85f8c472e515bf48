#include "perturbation.h"
#include "reference/perturbation.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

#include "normal_quantile_rule.h"
#include "test_support.h"

namespace {

using namespace propsim;
using namespace propsim_test;

TEST(Generator, FirstOutputsFromTheDocumentedSeeds)
{
    generator_state never_seeded;
    EXPECT_EQ(next_random(never_seeded), 41);

    generator_state g;
    seed_generator(g, 1);
    EXPECT_EQ(next_random(g), 41);

    seed_generator(g, 0);
    EXPECT_EQ(next_random(g), 38);

    seed_generator(g, 1);
    const int expected[] = {1, 562, 192, 807};
    for (const int index : expected) EXPECT_EQ(draw_index(g, TOP_QUANTILE_INDEX), index);
}

TEST(Generator, StateWrapsModulo2To32)
{
    generator_state g;
    seed_generator(g, 0xFFFFFFFFu);
    const std::uint32_t next = 0xFFFFFFFFu * 214013u + 2531011u;
    EXPECT_EQ(next_random(g), static_cast<int>((next >> 16) & 0x7FFF));
    EXPECT_EQ(g.value, next);
}

// A trial's four draws are formed each from the state before them all; they
// must be the draws of four steps in turn, the state's wrap included.
TEST(Generator, FourDrawsAtOnceAreFourInTurn)
{
    for (const std::uint32_t seed : {0u, 1u, 12345u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        generator_state at_once;
        generator_state in_turn;
        seed_generator(at_once, seed);
        seed_generator(in_turn, seed);
        for (int trial = 0; trial < 1000; ++trial) {
            int indices[4];
            draw_four_indices(at_once, TOP_QUANTILE_INDEX, indices);
            for (const int index : indices)
                ASSERT_EQ(index, draw_index(in_turn, TOP_QUANTILE_INDEX));
            ASSERT_EQ(at_once.value, in_turn.value);
        }
    }
}

TEST(Generator, EachThreadHasItsOwnStartingAtOne)
{
    seed_generator(thread_generator(), 99);
    int other_first = -1;
    std::thread([&] { other_first = next_random(thread_generator()); }).join();
    EXPECT_EQ(other_first, 41);
    EXPECT_EQ(thread_generator().value, 99u);
}

TEST(NormalQuantiles, TellingRowsAndSymmetry)
{
    const std::pair<int, double> rows[] = {
        {0, -3.09},    {1, -2.878},  {2, -2.748},  {211, -0.8},  {249, -0.674},
        {498, -0.003}, {499, 0.0},   {500, 0.003}, {749, 0.674}, {787, 0.8},
        {996, 2.748},  {997, 2.878}, {998, 3.09},
    };
    for (const auto& [index, value] : rows) EXPECT_EQ(normal_quantiles[index], value) << index;
    EXPECT_EQ(bits_of(normal_quantiles[499]), bits_of(0.0));
    for (int k = 0; k < QUANTILE_COUNT; ++k) {
        EXPECT_EQ(normal_quantiles[998 - k], -normal_quantiles[k]) << k;
        if (k > 0) {
            EXPECT_LT(normal_quantiles[k - 1], normal_quantiles[k]) << k;
        }
    }
}

TEST(NormalQuantiles, WholeTableFollowsTheRule)
{
    // Entry 211 lies within a millionth of a rounding midpoint: the rule's
    // quantile routine must be far more accurate than that.
    EXPECT_NEAR(propsim_tools::normal_quantile(0.212), -0.7995, 1e-6);
    EXPECT_LT(propsim_tools::normal_quantile(0.212), -0.7995);
    for (int k = 0; k < QUANTILE_COUNT; ++k)
        EXPECT_EQ(normal_quantiles[k], propsim_tools::quantile_entry(k)) << k;
}

scenario_record sample_record()
{
    example_scenario e;
    scenario_record r;
    build_scenario(r, e.inputs());
    r.income_loss[3] = 0.0;
    r.purchase_price = 100.0;
    return r;
}

TEST(PerturbScenario, ScalesTheFourInputsByTheFirstDraws)
{
    const scenario_record before = sample_record();
    scenario_record r = before;
    generator_state g;
    seed_generator(g, 1);
    captured_trace trace;
    reference::perturb_scenario(r, 0.1, 0.3, 0.2, 0.4, g, trace.sink());

    const double income = 0.2 * -2.878 + 1.0;
    const double loss = 0.4 * 0.159 + 1.0;
    const double value = 0.3 * -0.867 + 1.0;
    const double price = 0.1 * 0.871 + 1.0;
    for (int y = 0; y < YEAR_COUNT; ++y) {
        EXPECT_EQ(bits_of(r.gross_income[y]), bits_of(income * before.gross_income[y]));
        EXPECT_EQ(bits_of(r.income_loss[y]), bits_of(loss * before.income_loss[y]));
        EXPECT_EQ(bits_of(r.market_value[y]), bits_of(value * before.market_value[y]));
    }
    EXPECT_EQ(r.income_loss[3], 0.0);
    EXPECT_EQ(bits_of(r.purchase_price), bits_of(price * 100.0));

    // Nothing else in the record moves.
    scenario_record rest = r;
    rest.gross_income = before.gross_income;
    rest.income_loss = before.income_loss;
    rest.market_value = before.market_value;
    rest.purchase_price = before.purchase_price;
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit on purpose
    EXPECT_EQ(std::memcmp(&rest, &before, sizeof rest), 0);

    EXPECT_EQ(trace.text,
              "Purchase Price = 108.71\nRandom Number (4) = 807\nCume PDF (4) = 0.871\n");
    EXPECT_EQ(trace.lines, 3);

    generator_state after_four;
    seed_generator(after_four, 1);
    for (int i = 0; i < 4; ++i) next_random(after_four);
    EXPECT_EQ(g.value, after_four.value);
}

TEST(PerturbScenario, ZeroVolatilitiesLeaveTheRecordAndStillTrace)
{
    const scenario_record before = sample_record();
    scenario_record r = before;
    generator_state g;
    captured_trace trace;
    reference::perturb_scenario(r, 0.0, 0.0, 0.0, 0.0, g, trace.sink());
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit on purpose
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    EXPECT_EQ(trace.text, "Purchase Price = 100\nRandom Number (4) = 807\nCume PDF (4) = 0.871\n");
}

TEST(PerturbScenario, DisabledTraceWritesNothingButDrawsAlike)
{
    scenario_record a = sample_record();
    scenario_record b = a;
    generator_state ga, gb;
    captured_trace trace;
    reference::perturb_scenario(a, 0.1, 0.1, 0.1, 0.1, ga, trace.sink());
    reference::perturb_scenario(b, 0.1, 0.1, 0.1, 0.1, gb, trace_sink{});
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit on purpose
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(ga.value, gb.value);
}

TEST(TraceFormat, IsTheGeneralFormWithSixDigits)
{
    const std::pair<double, const char*> cases[] = {
        {108.71, "108.71"},
        {100.0, "100"},
        {0.0, "0"},
        {-3.09, "-3.09"},
        {999999.4, "999999"},
        {999999.5, "1e+06"},
        {1000000.0, "1e+06"},
        {1234567.0, "1.23457e+06"},
        {123456.78, "123457"},
        {0.0001, "0.0001"},
        {0.00001234, "1.234e-05"},
        {-0.0, "-0"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},  // a NaN's sign is not traced
        {-std::numeric_limits<double>::max(), "-1.79769e+308"},
        {1234565.0, "1.23456e+06"},  // a tie: to even
        {1234575.0, "1.23458e+06"},
        {2500005.0, "2.5e+06"},
        {-987654.321, "-987654"},
        {0.000123456789, "0.000123457"},
        {0.0000999999, "9.99999e-05"},
        {0.00009999995, "0.0001"},  // rounds up into the plain form
        {1e21, "1e+21"},
        {5e-324, "4.94066e-324"},
    };
    for (const auto& [value, text] : cases) {
        char buffer[TRACE_LINE_MAX];
        const std::size_t n = format_general6(buffer, value);
        EXPECT_EQ(std::string(buffer, n), text);
        char price[PRICE_LINE_MAX];
        EXPECT_EQ(std::string(price, format_price_line(price, value)),
                  std::string("Purchase Price = ") + text + "\n");
        char quantile[QUANTILE_LINE_MAX];
        EXPECT_EQ(std::string(quantile, format_quantile_line(quantile, value)),
                  std::string("Cume PDF (4) = ") + text + "\n");
    }
}

// The fast conversion against the library's exact one, over doubles of
// every magnitude and the halves where six-digit rounding is closest.
TEST(TraceFormat, MatchesTheExactConversion)
{
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> decades(-20.0, 25.0);
    std::uniform_int_distribution<std::uint32_t> six_digits(100000, 999999);
    long mismatches = 0;
    auto check = [&](double value) {
        char fast[NUMBER_MAX];
        char exact[NUMBER_MAX];
        const std::string got(fast, format_general6(fast, value));
        const auto end =
            std::to_chars(exact, exact + sizeof exact, value, std::chars_format::general, 6).ptr;
        if (value == value && got != std::string(exact, end) && ++mismatches < 10)
            ADD_FAILURE() << std::hexfloat << value << ": " << got;
    };
    for (int i = 0; i < 300000; ++i) {
        const double v = std::pow(10.0, decades(random));
        check(v);
        check(-v);
        check(std::bit_cast<double>(random()));
        // x.xxxxx5 at a random scale, and its neighbours
        const int scale = static_cast<int>(decades(random));
        const double half = (six_digits(random) + 0.5) * std::pow(10.0, scale - 5);
        check(half);
        check(std::nextafter(half, 0.0));
        check(std::nextafter(half, 1e300));
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(TraceFormat, IgnoresTheLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    char buffer[TRACE_LINE_MAX];
    const std::string text(buffer, format_general6(buffer, 108.71));
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "108.71");
}

}  // namespace
