// A call's use of the calling thread's stack: at most STACK_PER_CALL bytes,
// in every vector width, with the trace and without; and a host thread with
// a small stack runs a whole call.
#include <pthread.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "simulation.h"
#include "test_support.h"

namespace {

using namespace propsim;
using namespace propsim_test;

constexpr std::size_t STACK_PER_CALL = 32 * 1024;  // the bound propsim.h states
constexpr unsigned char UNTOUCHED = 0xA5;

bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

struct measured_call {
    std::function<void()> call;
    std::uintptr_t entry = 0;  // the stack pointer (near enough) where the call began
};

void* run_measured(void* arg)
{
    auto* m = static_cast<measured_call*>(arg);
    volatile char here = 0;
    m->entry = reinterpret_cast<std::uintptr_t>(&here);
    m->call();
    return nullptr;
}

// The bytes of stack below the entry of `call` that it wrote, on a thread
// whose whole stack was filled with a pattern beforehand.
std::size_t stack_used_by(std::function<void()> call)
{
    constexpr std::size_t SIZE = 1 << 20;
    std::vector<unsigned char> stack(SIZE + 4096);
    unsigned char* base =
        stack.data() + (4096 - reinterpret_cast<std::uintptr_t>(stack.data()) % 4096);
    std::memset(base, UNTOUCHED, SIZE);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, base, SIZE);
    measured_call m{std::move(call)};
    pthread_t thread;
    EXPECT_EQ(pthread_create(&thread, &attr, run_measured, &m), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    std::size_t lowest = 0;
    while (lowest < SIZE && base[lowest] == UNTOUCHED) ++lowest;
    return m.entry - reinterpret_cast<std::uintptr_t>(base + lowest);
}

// Caller entries whose sort goes deepest: NaNs (all in one bucket by value)
// whose payloads split in two at each of five bytes, then forty ways.
void fill_with_deep_nans(outputs& o)
{
    for (int c = 0; c < TRIAL_COUNT; ++c) {
        const int i = c % 1280;
        std::uint64_t bits = 0x7FF8000000000000ull | static_cast<std::uint64_t>(i % 40);
        for (int b = 0; b < 5; ++b)
            bits |= static_cast<std::uint64_t>((i / 40 >> b) & 1) << (8 * (b + 1));
        o.trial_results[c] = std::bit_cast<double>(bits);
    }
}

TEST(Stack, ACallUsesAtMost32KilobytesInEveryWidth)
{
    if (sanitized()) GTEST_SKIP() << "the sanitizers' instrumentation enlarges every frame";
    for (const lane_width& lanes : lane_widths) {
        const vector_width width = lanes.width;
        if (!processor_runs(width)) continue;
        for (const int measure : {1, 3, 0, 6}) {
            for (const bool traced : {false, true}) {
                SCOPED_TRACE(testing::Message() << "width " << lanes.name << " measure " << measure
                                                << " traced " << traced);
                example_scenario e;
                e.measure = measure;
                e.holding_years = 30;
                outputs o;
                if (measure == 6) fill_with_deep_nans(o);
                captured_trace trace;
                const std::size_t used = stack_used_by([&] {
                    generator_state g;
                    run_simulation(e.inputs(), o.buffers(), 1, g,
                                   traced ? trace.sink() : trace_sink{}, width);
                });
                EXPECT_LE(used, STACK_PER_CALL);
            }
        }
    }
}

void* run_call_on_small_stack(void* arg)
{
    auto* o = static_cast<outputs*>(arg);
    example_scenario e;
    e.measure = 3;
    e.holding_years = 30;
    generator_state g;
    run_simulation(e.inputs(), o->buffers(), 1, g, standard_output_trace());
    return nullptr;
}

// A host thread of 48 KB, the thread's own records included, runs a whole
// call with its trace; a call that needed more would overrun the guard page
// and crash this test.
TEST(Stack, AThreadWith48KilobytesRunsACall)
{
    if (sanitized()) GTEST_SKIP() << "the sanitizers' instrumentation enlarges every frame";
    stdout_redirect quiet;
    outputs o;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 48 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, run_call_on_small_stack, &o), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_NE(o.mean_result, outputs::MARK);
}

}  // namespace
