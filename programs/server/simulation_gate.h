// Admission of simulations in a server: at most as many at once as there are
// slots (one per core), the rest waiting in a queue of bounded length, and
// anything past that refused at once rather than left to pile up.
#pragma once

#include <condition_variable>
#include <deque>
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
    // all of them); nothing when the queue is already full or the gate is
    // closed.
    std::optional<pass> enter(unsigned slots);

    // Refuses every request from now on, those waiting included, so that a
    // server stopping waits for the simulations running and no others.
    void close();

    unsigned slot_count() const { return slots_; }
    unsigned queue_length() const { return queue_length_; }

    // Requests waiting in the queue now.
    unsigned waiting();

private:
    // A request in the queue: given its slots and woken alone, when it is
    // first and they are free.
    struct waiter {
        unsigned slots;
        bool granted = false;
        std::condition_variable turn;
    };

    void leave(unsigned slots);
    void grant_to_waiting();  // with lock_ held

    const unsigned slots_;
    const unsigned queue_length_;
    std::mutex lock_;
    std::deque<waiter*> queue_;  // in order of arrival
    unsigned free_;
    bool closed_ = false;
};

}  // namespace propsim_tools
