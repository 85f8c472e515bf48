// The contract, through the real shared library: found by its plain name as
// a host finds it, the trace read back from file descriptor 1.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <thread>

#include "library_host.h"
#include "propsim.h"
#include "simulation.h"
#include "test_support.h"

namespace {

using namespace propsim_test;
double call(tester2_fn fn, const example_scenario& e, outputs& o)
{
    return call_tester2(fn, e.inputs(), o.buffers());
}

// What the internal library gives for the same arguments and seed.
struct expected_run : outputs {
    captured_trace trace;
    expected_run(const example_scenario& e, std::uint32_t seed)
    {
        propsim::generator_state g;
        propsim::run_simulation(e.inputs(), buffers(), seed, g, trace.sink());
    }
};

TEST(Export, EntriesAreFoundByTheirPlainNames)
{
    ASSERT_NE(library_tester2(), nullptr) << dlerror();
    for (const char* name : {"propsim_simulate", "propsim_clock_seed", "propsim_version_number",
                             "propsim_version_string"})
        EXPECT_NE(library_entry<void()>(name), nullptr) << name;
    EXPECT_EQ(library_entry<decltype(propsim_version_number)>("propsim_version_number")(),
              unsigned{PROPSIM_VERSION_NUMBER});
    EXPECT_STREQ(library_entry<decltype(propsim_version_string)>("propsim_version_string")(),
                 PROPSIM_VERSION_STRING);
    EXPECT_EQ(PROPSIM_VERSION_NUMBER,
              PROPSIM_VERSION_MAJOR * 10000 + PROPSIM_VERSION_MINOR * 100 + PROPSIM_VERSION_PATCH);
}

TEST(Export, WholeCallMatchesTheSeededRunAndTracesOnStandardOutput)
{
    const tester2_fn fn = library_tester2();
    ASSERT_NE(fn, nullptr);
    example_scenario e;
    e.measure = PROPSIM_IRR_AFTER_TAX;
    const example_scenario pristine = e;
    for (int attempt = 0; attempt < 5; ++attempt) {
        outputs o;
        stdout_redirect capture(temp_path("propsim_trace"));
        const std::time_t before = std::time(nullptr);
        const double result = call(fn, e, o);
        const std::time_t after = std::time(nullptr);
        const std::string trace = capture.contents();
        if (before != after) continue;  // the clock second passed: the seed is unknown

        EXPECT_EQ(result, 0.0);
        const expected_run want(e, static_cast<std::uint32_t>(before));
        EXPECT_TRUE(o == want);
        const std::vector<std::string> got_lines = split_lines(trace);
        const std::vector<std::string> want_lines = split_lines(want.trace.text);
        ASSERT_EQ(got_lines.size(), 30000u);
        for (std::size_t i = 0; i < got_lines.size(); ++i)
            ASSERT_EQ(got_lines[i], want_lines[i]) << "line " << i;
        EXPECT_EQ(trace.back(), '\n');
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit on purpose
        EXPECT_EQ(std::memcmp(&e, &pristine, sizeof e), 0) << "an input changed";

        // The seeded entry, given the same seed, writes the same outputs and trace.
        const auto simulate = library_simulate();
        outputs seeded;
        const propsim_scenario s = e.inputs();
        const propsim_outputs so = seeded.buffers();
        stdout_redirect capture_seeded(temp_path("propsim_seeded"));
        EXPECT_EQ(simulate(&s, &so, static_cast<std::uint32_t>(before), PROPSIM_TRACE_STDOUT,
                           nullptr, nullptr),
                  PROPSIM_OK);
        EXPECT_EQ(capture_seeded.contents(), trace);
        EXPECT_TRUE(seeded == o);
        return;
    }
    FAIL() << "the clock second changed during every attempt";
}

TEST(SeededExport, TraceGoesWhereItIsSent)
{
    const auto simulate = library_simulate();
    ASSERT_NE(simulate, nullptr);
    example_scenario e;
    e.measure = PROPSIM_NET_AFTER_TAX;
    const propsim_scenario s = e.inputs();
    const expected_run want(e, 2024);

    outputs quiet;
    propsim_outputs qo = quiet.buffers();
    stdout_redirect capture(temp_path("propsim_none"));
    EXPECT_EQ(simulate(&s, &qo, 2024, PROPSIM_TRACE_NONE, nullptr, nullptr), PROPSIM_OK);
    EXPECT_TRUE(quiet == want);

    outputs heard;
    propsim_outputs ho = heard.buffers();
    captured_trace lines;
    EXPECT_EQ(simulate(&s, &ho, 2024, PROPSIM_TRACE_CALLBACK, lines.sink().write_line, &lines),
              PROPSIM_OK);
    EXPECT_EQ(capture.contents(), "");
    EXPECT_TRUE(heard == want);
    EXPECT_EQ(lines.text, want.trace.text);
    EXPECT_EQ(lines.lines, 30000);
}

TEST(SeededExport, RefusesWhatItCannotServe)
{
    const auto simulate = library_simulate();
    ASSERT_NE(simulate, nullptr);
    example_scenario e;
    propsim_scenario s = e.inputs();
    outputs o;
    const outputs untouched;
    propsim_outputs po = o.buffers();
    EXPECT_EQ(simulate(nullptr, &po, 1, PROPSIM_TRACE_NONE, nullptr, nullptr),
              PROPSIM_ERROR_NULL_POINTER);
    EXPECT_EQ(simulate(&s, nullptr, 1, PROPSIM_TRACE_NONE, nullptr, nullptr),
              PROPSIM_ERROR_NULL_POINTER);
    EXPECT_EQ(simulate(&s, &po, 1, PROPSIM_TRACE_CALLBACK, nullptr, nullptr),
              PROPSIM_ERROR_TRACE_MODE);
    EXPECT_EQ(simulate(&s, &po, 1, static_cast<propsim_trace_mode>(7), nullptr, nullptr),
              PROPSIM_ERROR_TRACE_MODE);
    s.debt_balance = nullptr;
    EXPECT_EQ(simulate(&s, &po, 1, PROPSIM_TRACE_NONE, nullptr, nullptr),
              PROPSIM_ERROR_NULL_POINTER);
    s = e.inputs();
    po.percentiles = nullptr;
    EXPECT_EQ(simulate(&s, &po, 1, PROPSIM_TRACE_NONE, nullptr, nullptr),
              PROPSIM_ERROR_NULL_POINTER);
    EXPECT_TRUE(o == untouched);
}

TEST(Export, NullBufferMeansNothingIsWritten)
{
    const tester2_fn fn = library_tester2();
    ASSERT_NE(fn, nullptr);
    example_scenario e;
    const outputs untouched;
    stdout_redirect capture(temp_path("propsim_null"));
    outputs o;
    const double r = fn(
        e.gross_income.data(), nullptr, e.market_value.data(), e.deductible_expense.data(),
        e.cash_expense.data(), e.capital_addition.data(), e.interest_deduction.data(),
        e.depreciation_deduction.data(), e.amortization_deduction.data(), e.debt_balance.data(), 1,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 1, 1, 1, 1, 1, o.trial_results.data(),
        e.basis_reduction_a.data(), e.basis_reduction_b.data(), e.sale_tax_adjustment.data(),
        o.bin_centres.data(), o.bin_shares.data(), &o.failure_flag, o.percentiles.data(), nullptr);
    EXPECT_EQ(r, 0.0);
    EXPECT_TRUE(o == untouched);
    EXPECT_EQ(capture.contents(), "");
}

TEST(Export, ConcurrentCallsWithTheSameArgumentsAgree)
{
    const tester2_fn fn = library_tester2();
    ASSERT_NE(fn, nullptr);
    example_scenario e;
    e.measure = PROPSIM_NPV_AFTER_TAX;
    constexpr int THREADS = 8;
    stdout_redirect quiet;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::vector<outputs> results(THREADS);
        const std::time_t before = std::time(nullptr);
        std::vector<std::thread> threads;
        threads.reserve(THREADS);
        for (int t = 0; t < THREADS; ++t) threads.emplace_back([&, t] { call(fn, e, results[t]); });
        for (auto& t : threads) t.join();
        if (std::time(nullptr) != before) continue;  // seeds may differ across a second
        for (int t = 1; t < THREADS; ++t) EXPECT_TRUE(results[t] == results[0]) << t;
        EXPECT_TRUE(results[0] == expected_run(e, static_cast<std::uint32_t>(before)));
        return;
    }
    FAIL() << "the clock second changed during every attempt";
}

}  // namespace
