#include "shared_batch.h"

#include <utility>

namespace propsim_tools {

shared_batch::shared_batch(std::size_t count, std::function<void(std::size_t)> run)
    : count_(count), run_(std::move(run)), done_(std::make_unique<std::atomic<bool>[]>(count))
{
}

shared_batch::~shared_batch()
{
    close();
    for (auto& helper : helpers_) helper.join();
}

void shared_batch::start_helpers(unsigned helpers)
{
    if (helpers == 0) return;
    // The first helper starts the others: starting a thread costs tens of
    // microseconds, which the host's thread spends preparing items instead.
    helpers_.emplace_back([this, helpers] {
        std::vector<std::thread> others;
        try {
            others.reserve(helpers - 1);
            for (unsigned i = 1; i < helpers; ++i) others.emplace_back([this] { work(); });
        } catch (...) {
            // Fewer threads than asked for: the ones started share the items.
        }
        work();
        for (auto& other : others) other.join();
    });
}

void shared_batch::make_ready(std::size_t count)
{
    const std::uint64_t before = ready_.exchange(count, std::memory_order_release) & ~closed_mark;
    wakes_.fetch_add(1, std::memory_order_release);
    // A waiting thread takes any item, so one item wants one thread: waking
    // every waiter for each item the host makes ready would cost the host a
    // wake-up of each, and the others would only sleep again.
    if (count == before + 1) {
        wakes_.notify_one();
    } else {
        wakes_.notify_all();
    }
}

void shared_batch::close()
{
    ready_.fetch_or(closed_mark, std::memory_order_release);
    wakes_.fetch_add(1, std::memory_order_release);
    wakes_.notify_all();
}

void shared_batch::stop()
{
    stopped_.store(true, std::memory_order_relaxed);
    wakes_.fetch_add(1, std::memory_order_release);
    wakes_.notify_all();
    progress_.fetch_add(1, std::memory_order_release);
    progress_.notify_all();
}

void shared_batch::run_item(std::size_t i)
{
    run_(i);
    done_[i].store(true, std::memory_order_release);
    progress_.fetch_add(1, std::memory_order_release);
    progress_.notify_all();
}

bool shared_batch::run_next_ready()
{
    std::size_t i = next_.load(std::memory_order_relaxed);
    do {
        if (stopped_.load(std::memory_order_relaxed) || i >= count_ ||
            i >= (ready_.load(std::memory_order_acquire) & ~closed_mark))
            return false;
    } while (!next_.compare_exchange_weak(i, i + 1, std::memory_order_relaxed));
    run_item(i);
    return true;
}

bool shared_batch::wait_for(std::size_t i)
{
    if (i >= count_ || i >= (ready_.load(std::memory_order_acquire) & ~closed_mark)) return false;
    for (;;) {
        const std::uint32_t seen = progress_.load(std::memory_order_acquire);
        if (done_[i].load(std::memory_order_acquire)) return true;
        if (stopped_.load(std::memory_order_relaxed)) return false;
        // Item i is ready, so once none is left to take, another thread has
        // it and will run it.
        if (!run_next_ready()) progress_.wait(seen, std::memory_order_acquire);
    }
}

bool shared_batch::work_until_joined(unsigned threads)
{
    while (working_.load(std::memory_order_relaxed) < threads)
        if (!run_next_ready()) return false;
    return true;
}

void shared_batch::work()
{
    working_.fetch_add(1, std::memory_order_relaxed);
    const struct leaving {
        std::atomic<unsigned>& working;
        ~leaving() { working.fetch_sub(1, std::memory_order_relaxed); }
    } leave{working_};
    for (;;) {
        const std::uint32_t wakes = wakes_.load(std::memory_order_acquire);
        if (run_next_ready()) continue;
        const std::uint64_t ready = ready_.load(std::memory_order_acquire);
        if (stopped_.load(std::memory_order_relaxed) || (ready & closed_mark) != 0 ||
            next_.load(std::memory_order_relaxed) >= count_)
            return;
        wakes_.wait(wakes, std::memory_order_acquire);
    }
}

void shared_batch::finish()
{
    close();
    work();
    for (auto& helper : helpers_) helper.join();
    helpers_.clear();
}

}  // namespace propsim_tools
