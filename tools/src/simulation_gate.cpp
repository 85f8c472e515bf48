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
    // Only the first in the queue is ever woken, and only when it fits (or
    // the gate closes): a change of the free slots costs one wake-up, not
    // one per waiting request.
    waiter self{slots, {}};
    queue_.push_back(&self);
    self.turn.wait(lock, [&] { return closed_ || (queue_.front() == &self && free_ >= slots); });
    queue_.erase(std::find(queue_.begin(), queue_.end(), &self));
    if (closed_) return std::nullopt;
    free_ -= slots;
    wake_first();  // the next one may fit in what is left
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

void simulation_gate::wake_first()
{
    if (!queue_.empty() && free_ >= queue_.front()->slots) queue_.front()->turn.notify_one();
}

void simulation_gate::leave(unsigned slots)
{
    const std::lock_guard lock(lock_);
    free_ += slots;
    wake_first();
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
