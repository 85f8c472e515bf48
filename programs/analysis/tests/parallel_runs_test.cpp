// Parallel passes with the program's threads kept between them: every item
// of every pass done once and before the pass returns, passes in a row and
// from two callers at once, a failure rethrown without spoiling the next.
#include "parallel_runs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using propsim_tools::for_each_in_parallel;

constexpr std::size_t ITEMS = 2000;

// Runs one pass on `threads` threads; true when each item was done once.
bool pass_does_each_item_once(unsigned threads)
{
    std::vector<std::atomic<int>> done(ITEMS);
    for_each_in_parallel(
        ITEMS, threads, 0, [&](std::size_t i) { done[i].fetch_add(1); }, nullptr);
    for (const std::atomic<int>& d : done)
        if (d.load() != 1) return false;
    return true;
}

class KeptThreads : public testing::Test {
protected:
    static void SetUpTestSuite() { propsim_tools::keep_threads_between_passes(); }
};

TEST_F(KeptThreads, PassesInARowDoEachItemOnce)
{
    for (const unsigned threads : {8u, 3u, 12u, 1u, 8u})
        EXPECT_TRUE(pass_does_each_item_once(threads)) << threads << " threads";
}

TEST_F(KeptThreads, TwoCallersAtOnceEachDoTheirOwnItems)
{
    std::atomic<int> failed{0};
    const auto caller = [&] {
        for (int pass = 0; pass < 20; ++pass)
            if (!pass_does_each_item_once(4)) ++failed;
    };
    std::thread other(caller);
    caller();
    other.join();
    EXPECT_EQ(failed.load(), 0);
}

TEST_F(KeptThreads, AFailureIsRethrownAndTheNextPassRuns)
{
    EXPECT_THROW(for_each_in_parallel(
                     ITEMS, 8, 0,
                     [](std::size_t i) {
                         if (i == 5) throw std::runtime_error("item 5");
                     },
                     nullptr),
                 std::runtime_error);
    EXPECT_TRUE(pass_does_each_item_once(8));
}

}  // namespace
