#include "simulation_gate.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace propsim_tools {
namespace {

using namespace std::chrono_literals;

TEST(SimulationGate, PastTheQueueRequestsAreRefusedAtOnce)
{
    simulation_gate gate(1, 0);
    auto held = gate.enter(1);
    ASSERT_TRUE(held);
    EXPECT_FALSE(gate.enter(1));  // no slot and no room to wait
    held.reset();
    EXPECT_TRUE(gate.enter(1));  // the slot is back
}

TEST(SimulationGate, WaitingRequestsRunInTheirOrder)
{
    simulation_gate gate(1, 2);
    auto held = gate.enter(1);
    std::mutex order_lock;
    std::vector<int> order;
    auto waiter = [&](int id) {
        const auto pass = gate.enter(1);
        ASSERT_TRUE(pass);
        const std::lock_guard lock(order_lock);
        order.push_back(id);
    };
    const auto wait_for_queue = [&](unsigned length) {
        while (gate.waiting() < length) std::this_thread::yield();
    };
    std::thread first(waiter, 1);
    wait_for_queue(1);
    std::thread second(waiter, 2);
    wait_for_queue(2);
    EXPECT_FALSE(gate.enter(1));  // two wait: the queue is full
    held.reset();
    first.join();
    second.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(SimulationGate, ClosingRefusesTheWaitingAndEveryLaterRequest)
{
    simulation_gate gate(1, 4);
    auto held = gate.enter(1);
    std::vector<std::thread> waiters;
    waiters.reserve(3);
    std::atomic<int> refused{0};
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (!gate.enter(1)) ++refused;
        });
    while (gate.waiting() < 3) std::this_thread::yield();
    gate.close();
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(refused.load(), 3);
    held.reset();
    EXPECT_FALSE(gate.enter(1));
}

TEST(SimulationGate, AWaiterThatDoesNotFitHoldsTheOnesBehindIt)
{
    // First come first served: a small request behind a large one waits
    // even while a slot is free.
    simulation_gate gate(2, 4);
    auto one = gate.enter(1);
    std::atomic<bool> large_in{false};
    std::thread large([&] {
        const auto pass = gate.enter(2);
        large_in = true;
    });
    while (gate.waiting() < 1) std::this_thread::yield();
    std::thread small([&] {
        const auto pass = gate.enter(1);
        EXPECT_TRUE(large_in.load());
    });
    while (gate.waiting() < 2) std::this_thread::yield();
    EXPECT_FALSE(large_in.load());
    one.reset();
    large.join();
    small.join();
}

TEST(SimulationGate, ARequestTakesAtMostEverySlot)
{
    simulation_gate gate(4, 1);
    EXPECT_EQ(gate.slot_count(), 4u);
    {
        const auto all = gate.enter(10);
        ASSERT_TRUE(all);
        EXPECT_EQ(all->slots(), 4u);
    }
    const auto one = gate.enter(0);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->slots(), 1u);
    const auto three = gate.enter(3);  // what is left fits at once
    ASSERT_TRUE(three);
    EXPECT_EQ(three->slots(), 3u);
}

TEST(SimulationGate, ManyThreadsNeverExceedTheSlots)
{
    simulation_gate gate(3, 64);
    std::atomic<int> running{0}, most{0}, done{0};
    std::vector<std::thread> threads;
    threads.reserve(32);
    for (int t = 0; t < 32; ++t)
        threads.emplace_back([&] {
            const auto pass = gate.enter(1);
            ASSERT_TRUE(pass);
            const int now = ++running;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(1ms);
            --running;
            ++done;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(done.load(), 32);
    EXPECT_LE(most.load(), 3);
}

}  // namespace
}  // namespace propsim_tools
