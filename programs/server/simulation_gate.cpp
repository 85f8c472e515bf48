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
    // The tickets from serving_ up to next_ticket_ belong to the requests
    // waiting in the queue.
    const std::uint64_t waiting = next_ticket_ - serving_;
    const bool runs_now = waiting == 0 && free_ >= slots;
    if (!runs_now && waiting >= queue_length_) return std::nullopt;
    const std::uint64_t ticket = next_ticket_++;
    changed_.wait(lock, [&] { return serving_ == ticket && free_ >= slots; });
    free_ -= slots;
    ++serving_;
    changed_.notify_all();  // the next ticket may fit in what is left
    return pass(this, slots);
}

unsigned simulation_gate::waiting()
{
    const std::lock_guard lock(lock_);
    return static_cast<unsigned>(next_ticket_ - serving_);
}

void simulation_gate::leave(unsigned slots)
{
    {
        const std::lock_guard lock(lock_);
        free_ += slots;
    }
    changed_.notify_all();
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
