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

// 0 to RANDOM_MAX: bits 16 to 30 of the next state.
inline int next_random(generator_state& state)
{
    state.value = state.value * 214013u + 2531011u;  // wraps modulo 2^32
    return static_cast<int>((state.value >> 16) & 32767u);
}

// floor(top_index * r / RANDOM_MAX) for one draw r; the product is a 32-bit
// int and cannot overflow for the table's top index 998.
inline int draw_index(generator_state& state, int top_index)
{
    return top_index * next_random(state) / RANDOM_MAX;
}

}  // namespace propsim
