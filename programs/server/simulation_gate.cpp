#include "simulation_gate.h"

#include <algorithm>
#include <utility>

namespace propsim_tools {

simulation_gate::simulation_gate(unsigned slots, unsigned queue_length)
    : slots_(std::max(slots, 1u)), queue_length_(queue_length), free_(slots_)
{
}

std::optional<simulation_gate::pass> simulation_gate::enter(unsigned slots)
{
    slots = std::clamp(slots, 1u, slots_);
    std::unique_lock lock(lock_);
    if (closed_) return std::nullopt;
    if (queue_.empty() && free_ >= slots) {
        free_ -= slots;
        return pass(this, slots);
    }
    if (queue_.size() >= queue_length_) return std::nullopt;
    // The slots are given to the waiter by the request that frees them, so
    // that every waiter that fits is woken at once and none waits for the
    // one before it to wake: a change of the free slots costs a wake-up per
    // waiter let in, not one per waiting request.
    waiter self{slots, false, {}};
    queue_.push_back(&self);
    self.turn.wait(lock, [&] { return self.granted || closed_; });
    if (!self.granted) {
        queue_.erase(std::find(queue_.begin(), queue_.end(), &self));
        return std::nullopt;
    }
    return pass(this, slots);
}

void simulation_gate::close()
{
    const std::lock_guard lock(lock_);
    closed_ = true;
    for (waiter* w : queue_) w->turn.notify_one();
}

unsigned simulation_gate::waiting()
{
    const std::lock_guard lock(lock_);
    return static_cast<unsigned>(queue_.size());
}

void simulation_gate::grant_to_waiting()
{
    while (!queue_.empty() && free_ >= queue_.front()->slots) {
        waiter* first = queue_.front();
        queue_.pop_front();
        free_ -= first->slots;
        first->granted = true;
        first->turn.notify_one();
    }
}

void simulation_gate::leave(unsigned slots)
{
    const std::lock_guard lock(lock_);
    free_ += slots;
    if (!closed_) grant_to_waiting();
}

simulation_gate::pass::pass(pass&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)), slots_(other.slots_)
{
}

simulation_gate::pass::~pass()
{
    if (gate_ != nullptr) gate_->leave(slots_);
}

}  // namespace propsim_tools
