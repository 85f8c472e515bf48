// A batch's items taken by the batch's helpers and the host's threads at
// once: each item run once, only once made ready, none after a stop; a
// host waiting for an item sees it run, running items itself if need be.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

#include "shared_batch.h"

namespace propsim_tools {
namespace {

constexpr std::size_t item_count = 2000;

// Items below `end` were run once each, the others not at all.
template <typename Count>
void expect_each_run_once_below(const std::vector<Count>& runs, std::size_t end)
{
    for (std::size_t i = 0; i < runs.size(); ++i)
        ASSERT_EQ(runs[i], i < end ? 1 : 0) << "item " << i;
}

TEST(SharedBatch, EveryItemRunsOnceOnHelpersAndHostThreadsAsItIsMadeReady)
{
    std::vector<std::atomic<int>> runs(item_count);
    std::atomic<std::size_t> ready{0};
    std::atomic<bool> early{false};
    shared_batch batch(item_count, [&](std::size_t i) {
        if (i >= ready.load()) early = true;
        ++runs[i];
    });
    batch.start_helpers(5);
    std::vector<std::thread> host;
    host.reserve(3);
    for (int t = 0; t < 3; ++t) host.emplace_back([&] { batch.work(); });
    for (std::size_t made = 1; made <= item_count; made += 7) {
        ready = made;
        batch.make_ready(made);
    }
    ready = item_count;
    batch.make_ready(item_count);
    batch.finish();
    for (auto& thread : host) thread.join();
    EXPECT_FALSE(early);
    expect_each_run_once_below(runs, item_count);
}

TEST(SharedBatch, FinishingBeforeEveryItemIsReadyRunsTheReadyOnesAndFreesTheWaiters)
{
    std::vector<std::atomic<int>> runs(item_count);
    shared_batch batch(item_count, [&](std::size_t i) { ++runs[i]; });
    batch.start_helpers(4);
    std::thread host([&] { batch.work(); });
    batch.make_ready(100);
    batch.finish();
    host.join();
    expect_each_run_once_below(runs, 100);
}

// A batch of item_count items that stops itself as it runs item `last`.
struct stopping_batch {
    std::vector<int> runs = std::vector<int>(item_count);
    shared_batch batch;
    explicit stopping_batch(std::size_t last)
        : batch(item_count, [this, last](std::size_t i) {
              ++runs[i];
              if (i == last) batch.stop();
          })
    {
    }
};

TEST(SharedBatch, NoItemIsTakenAfterAStop)
{
    stopping_batch stopping(10);
    stopping.batch.make_ready(item_count);
    stopping.batch.finish();  // this thread alone takes the items, in order
    expect_each_run_once_below(stopping.runs, 11);
}

TEST(SharedBatch, WaitingEndsWithAStop)
{
    stopping_batch stopping(10);
    stopping.batch.make_ready(item_count);
    EXPECT_TRUE(stopping.batch.wait_for(5));  // this thread alone takes the items, in order
    EXPECT_FALSE(stopping.batch.wait_for(20));
    stopping.batch.finish();
    expect_each_run_once_below(stopping.runs, 11);
}

TEST(SharedBatch, WaitingForEachItemInTurnSeesItRunWhileTheHelpersRunTheRest)
{
    std::vector<std::atomic<int>> runs(item_count);
    shared_batch batch(item_count, [&](std::size_t i) { ++runs[i]; });
    batch.start_helpers(4);
    batch.make_ready(item_count);
    for (std::size_t i = 0; i < item_count; ++i) {
        ASSERT_TRUE(batch.wait_for(i)) << "item " << i;
        ASSERT_EQ(runs[i], 1) << "item " << i;
    }
    batch.finish();
    expect_each_run_once_below(runs, item_count);
}

TEST(SharedBatch, WaitingWithNoOtherThreadRunsTheItemsUpToTheOneWaitedFor)
{
    std::vector<int> runs(item_count);
    shared_batch batch(item_count, [&](std::size_t i) { ++runs[i]; });
    batch.make_ready(100);
    ASSERT_TRUE(batch.wait_for(41));
    expect_each_run_once_below(runs, 42);
    EXPECT_FALSE(batch.wait_for(100)) << "an item not made ready is not waited for";
    batch.finish();
    expect_each_run_once_below(runs, 100);
}

TEST(SharedBatch, WorkingUntilJoinedRunsItemsHereUntilTheOtherThreadsAreIn)
{
    // The helpers' items hold them inside the batch until the host has seen
    // them all in; the host's own take a millisecond each meanwhile, time for
    // the helpers to start.
    const auto host = std::this_thread::get_id();
    std::atomic<bool> joined{false};
    std::vector<std::atomic<int>> runs(item_count);
    shared_batch batch(item_count, [&](std::size_t i) {
        ++runs[i];
        if (std::this_thread::get_id() != host) {
            joined.wait(false);
        } else if (!joined) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    batch.make_ready(item_count);
    batch.start_helpers(3);
    EXPECT_TRUE(batch.work_until_joined(3));
    joined = true;
    joined.notify_all();
    batch.finish();
    expect_each_run_once_below(runs, item_count);

    std::vector<int> alone_runs(item_count);
    shared_batch alone(item_count, [&](std::size_t i) { ++alone_runs[i]; });
    alone.make_ready(5);
    EXPECT_FALSE(alone.work_until_joined(1)) << "no thread joins: the ready items are run here";
    expect_each_run_once_below(alone_runs, 5);
    alone.finish();
}

}  // namespace
}  // namespace propsim_tools
