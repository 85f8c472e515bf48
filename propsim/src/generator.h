// The trials' random numbers: a 32-bit linear congruential generator with a
// 15-bit output, one state per thread.
#pragma once

#include <cstdint>

namespace propsim {

inline constexpr int RANDOM_MAX = 32767;

struct generator_state {
    std::uint32_t value = 1;  // a thread that never seeded starts here
};

// The calling thread's generator.
generator_state& thread_generator();

inline void seed_generator(generator_state& state, std::uint32_t seed) { state.value = seed; }

// One step of the generator, state -> state x multiplier + increment modulo
// 2^32, or n steps in one: such maps compose exactly modulo 2^32, so the
// state n steps ahead is one multiplication and one addition away from the
// current one, the same bits as n steps in turn.
struct generator_step {
    std::uint32_t multiplier;
    std::uint32_t increment;
};

inline constexpr generator_step ONE_STEP = {214013u, 2531011u};

constexpr generator_step steps(int n)
{
    generator_step s = {1u, 0u};
    for (int i = 0; i < n; ++i)
        s = {s.multiplier * ONE_STEP.multiplier,
             s.increment * ONE_STEP.multiplier + ONE_STEP.increment};
    return s;
}

inline std::uint32_t ahead(std::uint32_t state, generator_step s)
{
    return state * s.multiplier + s.increment;  // wraps modulo 2^32
}

// 0 to RANDOM_MAX from a state: its bits 16 to 30.
inline int random_of(std::uint32_t state) { return static_cast<int>((state >> 16) & 32767u); }

// 0 to RANDOM_MAX, from the next state.
inline int next_random(generator_state& state)
{
    state.value = ahead(state.value, ONE_STEP);
    return random_of(state.value);
}

// floor(top_index * r / RANDOM_MAX) for one draw r; the product is a 32-bit
// int and cannot overflow for the table's top index 998.
inline int index_of(int random, int top_index) { return top_index * random / RANDOM_MAX; }

inline int draw_index(generator_state& state, int top_index)
{
    return index_of(next_random(state), top_index);
}

// The indices of the next four draws, as four draw_index calls in turn give
// them, each state formed from the current one rather than from the one
// before, so that a trial's draws do not wait on each other.
inline void draw_four_indices(generator_state& state, int top_index, int (&indices)[4])
{
    const std::uint32_t from = state.value;
    indices[0] = index_of(random_of(ahead(from, steps(1))), top_index);
    indices[1] = index_of(random_of(ahead(from, steps(2))), top_index);
    indices[2] = index_of(random_of(ahead(from, steps(3))), top_index);
    state.value = ahead(from, steps(4));
    indices[3] = index_of(random_of(state.value), top_index);
}

}  // namespace propsim
