// A batch's items taken by the batch's helpers and the host's threads at
// once: each item run once, only once made ready, none after a stop.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "shared_batch.h"

namespace propsim_tools {
namespace {

constexpr std::size_t item_count = 2000;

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
    for (std::size_t i = 0; i < item_count; ++i) ASSERT_EQ(runs[i], 1) << "item " << i;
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
    for (std::size_t i = 0; i < item_count; ++i)
        ASSERT_EQ(runs[i], i < 100 ? 1 : 0) << "item " << i;
}

TEST(SharedBatch, NoItemIsTakenAfterAStop)
{
    std::vector<int> runs(item_count);
    shared_batch* self = nullptr;
    shared_batch batch(item_count, [&](std::size_t i) {
        ++runs[i];
        if (i == 10) self->stop();
    });
    self = &batch;
    batch.make_ready(item_count);
    batch.finish();  // this thread alone takes the items, in order
    for (std::size_t i = 0; i < item_count; ++i)
        ASSERT_EQ(runs[i], i <= 10 ? 1 : 0) << "item " << i;
}

}  // namespace
}  // namespace propsim_tools
