// Admission of simulations in a server: at most as many at once as there are
// slots (one per core), the rest waiting in a queue of bounded length, and
// anything past that refused at once rather than left to pile up.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace propsim_tools {

class simulation_gate {
public:
    simulation_gate(unsigned slots, unsigned queue_length);

    // Held while a request's simulations run; gives the slots back when it ends.
    class pass {
    public:
        pass(pass&& other) noexcept;
        pass(const pass&) = delete;
        pass& operator=(const pass&) = delete;
        pass& operator=(pass&&) = delete;
        ~pass();
        unsigned slots() const { return slots_; }

    private:
        friend class simulation_gate;
        pass(simulation_gate* gate, unsigned slots) : gate_(gate), slots_(slots) {}
        simulation_gate* gate_;
        unsigned slots_;
    };

    // Waits, first come first served, until `slots` slots are free (at most
    // all of them); nothing when the queue is already full.
    std::optional<pass> enter(unsigned slots);

    unsigned slot_count() const { return slots_; }
    unsigned queue_length() const { return queue_length_; }

    // Requests waiting in the queue now.
    unsigned waiting();

private:
    void leave(unsigned slots);

    const unsigned slots_;
    const unsigned queue_length_;
    std::mutex lock_;
    std::condition_variable changed_;
    unsigned free_;
    std::uint64_t next_ticket_ = 0;  // given to the next request that waits
    std::uint64_t serving_ = 0;      // the ticket whose turn it is
};

}  // namespace propsim_tools
