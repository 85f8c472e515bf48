// Sixteen threads call the real shared library at once, each with its own
// scenario: every call gives what the same call gives alone, and the trace
// lines of concurrent calls never split each other. Run under the thread
// sanitizer too (label propsim-concurrency).
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "library_host.h"
#include "test_support.h"

namespace {

using namespace propsim_test;

constexpr int THREADS = 16;

// Thread t's scenario: every measure and holding period 1, 10 or 30 occur.
example_scenario scenario_of_thread(int t)
{
    example_scenario e;
    e.measure = PROPSIM_NPV_AFTER_TAX + t % 5;
    e.holding_years = t % 3 == 0 ? 1 : t % 3 == 1 ? 10 : 30;
    e.price_volatility = 0.05 + 0.01 * t;
    return e;
}

std::uint32_t seed_of_thread(int t) { return 1000u + static_cast<std::uint32_t>(t); }

// The call made alone, its trace handed to a callback.
struct serial_run : outputs {
    captured_trace trace;
    serial_run(const example_scenario& e, std::uint32_t seed)
    {
        const propsim_scenario s = e.inputs();
        const propsim_outputs b = buffers();
        EXPECT_EQ(library_simulate()(&s, &b, seed, PROPSIM_TRACE_CALLBACK, trace.sink().write_line,
                                     &trace),
                  PROPSIM_OK);
    }
};

// Runs body(t) on THREADS threads that all start at once.
template <class Body>
void on_all_threads(Body body)
{
    std::latch start(THREADS);
    std::vector<std::thread> threads;
    threads.reserve(THREADS);
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            body(t);
        });
    for (auto& thread : threads) thread.join();
}

class ConcurrentCalls : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(library_tester2(), nullptr) << dlerror();
        for (int t = 0; t < THREADS; ++t)
            serial_.push_back(
                std::make_unique<serial_run>(scenario_of_thread(t), seed_of_thread(t)));
    }
    std::vector<std::unique_ptr<serial_run>> serial_;
};

TEST_F(ConcurrentCalls, SeededEntryGivesWhatEachCallGivesAlone)
{
    std::vector<outputs> got(THREADS);
    std::vector<captured_trace> traces(THREADS);
    stdout_redirect quiet;
    on_all_threads([&](int t) {
        const example_scenario e = scenario_of_thread(t);
        const propsim_scenario s = e.inputs();
        const propsim_outputs b = got[t].buffers();
        // Each of the three kinds of trace is in use on some thread.
        const auto mode = static_cast<propsim_trace_mode>(t % 3);
        const int status = library_simulate()(&s, &b, seed_of_thread(t), mode,
                                              traces[t].sink().write_line, &traces[t]);
        EXPECT_EQ(status, PROPSIM_OK) << t;
    });
    quiet.restore();
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_TRUE(got[t] == *serial_[t]) << "thread " << t;
        if (t % 3 == PROPSIM_TRACE_CALLBACK) {
            EXPECT_EQ(traces[t].text, serial_[t]->trace.text) << "thread " << t;
        }
    }
}

TEST_F(ConcurrentCalls, TraceLinesOnStandardOutputStayWhole)
{
    const std::string path = temp_path("propsim_concurrent_trace");
    {
        stdout_redirect capture(path);
        on_all_threads([&](int t) {
            const example_scenario e = scenario_of_thread(t);
            const propsim_scenario s = e.inputs();
            outputs o;
            const propsim_outputs b = o.buffers();
            library_simulate()(&s, &b, seed_of_thread(t), PROPSIM_TRACE_STDOUT, nullptr, nullptr);
        });
        std::vector<std::string> got = split_lines(capture.contents());
        std::vector<std::string> want;
        for (const auto& run : serial_) {
            const std::vector<std::string> lines = split_lines(run->trace.text);
            want.insert(want.end(), lines.begin(), lines.end());
        }
        ASSERT_EQ(got.size(), std::size_t{3} * PROPSIM_TRIAL_COUNT * THREADS);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_TRUE(got == want) << "some trace line was split or lost";
    }
    std::remove(path.c_str());
}

TEST_F(ConcurrentCalls, Tester2OnEveryThreadDrawsFromItsOwnGenerator)
{
    // Seeded from the clock: each call's seed is a second between the start
    // and the end of its call, however slowly the threads run.
    std::vector<outputs> got(THREADS);
    std::vector<std::time_t> started(THREADS);
    std::vector<std::time_t> ended(THREADS);
    stdout_redirect quiet;
    on_all_threads([&](int t) {
        const example_scenario e = scenario_of_thread(t);
        started[t] = std::time(nullptr);
        EXPECT_EQ(call_tester2(library_tester2(), e.inputs(), got[t].buffers()), 0.0);
        ended[t] = std::time(nullptr);
    });
    quiet.restore();
    for (int t = 0; t < THREADS; ++t) {
        bool matched = false;
        for (std::time_t second = started[t]; second <= ended[t] && !matched; ++second)
            matched =
                got[t] == serial_run(scenario_of_thread(t), static_cast<std::uint32_t>(second));
        EXPECT_TRUE(matched) << "thread " << t;
    }
}

}  // namespace
