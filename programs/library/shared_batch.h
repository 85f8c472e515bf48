// Items of one batch taken in turn by any number of threads, the host's and
// a few of the library's own: each thread takes the next item from one
// shared count, so that no thread waits on another while items are left,
// and an item is taken only once the host has made it ready, so that the
// host can prepare the later items while the first ones run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace propsim_tools {

class shared_batch {
public:
    // run(i) does item i; it must not throw.
    shared_batch(std::size_t count, std::function<void(std::size_t)> run);
    shared_batch(const shared_batch&) = delete;
    shared_batch& operator=(const shared_batch&) = delete;
    // Closes the batch and joins the helpers.
    ~shared_batch();

    // Starts `helpers` threads of the batch's own, each working as work()
    // does; once for a batch.
    void start_helpers(unsigned helpers);
    // Items below `count` may be taken from now on; counts only rise.
    void make_ready(std::size_t count);
    // No item is made ready after this: threads waiting for one return.
    void close();
    // No item is taken after this (the items being run are finished).
    void stop();
    // Takes and runs items until none is left to take: all taken, or the
    // batch closed or stopped with none ready.
    void work();
    // Waits until item i has been run, taking and running items in this
    // thread while any is ready and not yet taken: so the host can use each
    // item's outputs as soon as it is done, and never waits on an item that
    // no thread has taken. False when the batch stopped first, or when item
    // i has not been made ready.
    bool wait_for(std::size_t i);
    // Runs items in this thread until `threads` threads are inside work(),
    // or none is ready to take: whether they are. A host whose threads must
    // first win a lock it holds to reach work() gives it up meanwhile.
    bool work_until_joined(unsigned threads);
    // close(), work() in this thread, then the helpers joined: every item
    // made ready has been run, unless the batch was stopped. Threads of the
    // host's may still be inside work(), finishing their last item.
    void finish();

private:
    // Takes the next item if it is ready and runs it; false when there is none.
    bool run_next_ready();
    void run_item(std::size_t i);

    // The items made ready, with the closed mark in the top bit.
    static constexpr std::uint64_t closed_mark = std::uint64_t{1} << 63;
    std::size_t count_;
    std::function<void(std::size_t)> run_;
    std::atomic<std::uint64_t> ready_{0};
    // The next item to take: a thread takes one only once it is ready, so
    // that any waiting thread can take whichever is made ready next.
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<unsigned> working_{0};  // threads inside work()
    std::unique_ptr<std::atomic<bool>[]> done_;
    // The words threads sleep on, 32 bits so that each is its own futex
    // (a wider one shares a hashed slot whose every wake-up wakes all): the
    // first rises whenever items are made ready or the batch is closed or
    // stopped (what work() waits on), the second whenever an item has been
    // run or the batch stopped (what wait_for() waits on).
    std::atomic<std::uint32_t> wakes_{0};
    std::atomic<std::uint32_t> progress_{0};
    std::vector<std::thread> helpers_;
};

}  // namespace propsim_tools
