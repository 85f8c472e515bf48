// Several trials' values side by side: one double per lane, each lane an
// independent trial. Every operation on lanes is the same IEEE operation,
// rounded to a double, in every lane, so a lane holds exactly the bits that the
// same formula gives for that trial alone; only more trials go through each
// instruction. The formula templates take T = double for a single trial, or a
// vector of doubles for several.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Lanes wider than the baseline instruction set would be passed in memory
// rather than in registers by a call that is not inlined, and the compiler
// warns of that change of calling convention. Every function over lanes is
// inlined (PROPSIM_INLINE), so no call passes them at all: the code over
// lanes stands between these two, which silence that warning there alone.
#define PROPSIM_LANES_BEGIN \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wpsabi\"")
#define PROPSIM_LANES_END _Pragma("GCC diagnostic pop")

PROPSIM_LANES_BEGIN

// Inlined into its caller always, so that a caller compiled for a wider
// instruction set (see simulation.cpp) carries the lanes in its own registers.
#define PROPSIM_INLINE [[gnu::always_inline]] inline

namespace propsim {

// The vectors of the instruction sets the trial loop is compiled for: two
// doubles in the baseline (SSE2), four where the processor has AVX2, eight
// where it has AVX-512.
using two_lanes = double __attribute__((vector_size(2 * sizeof(double))));
using four_lanes = double __attribute__((vector_size(4 * sizeof(double))));
using eight_lanes = double __attribute__((vector_size(8 * sizeof(double))));

template <class T>
inline constexpr int lane_count = static_cast<int>(sizeof(T) / sizeof(double));

// A vector of lanes, of values or of masks (a double or a bool is neither).
template <class V>
concept lane_vector = requires(V v)
{
    v[0];
}
&&lane_count<V> > 1;

// What a comparison of two T gives: bool for a single trial, 64-bit integers
// (all ones where true) for lanes. Masks combine with & and |, and with
// is_not (a bool must not meet ~).
template <class T>
using mask_of = decltype(T{} < T{});

// The value x in every lane (or x itself, for a single trial), its bits
// unchanged (-0.0 stays -0.0: no arithmetic is done on it).
template <class V, std::size_t... I>
PROPSIM_INLINE V broadcast(double x, std::index_sequence<I...>)
{
    return V{((void)I, x)...};
}

template <class T>
PROPSIM_INLINE T splat(double x)
{
    if constexpr (lane_vector<T>) {
        return broadcast<T>(x, std::make_index_sequence<lane_count<T>>{});
    } else {
        return x;
    }
}

PROPSIM_INLINE bool is_not(bool m) { return !m; }

template <lane_vector M>
PROPSIM_INLINE M is_not(M m)
{
    return ~m;
}

// `condition ? if_true : if_false`, lane by lane. Both values are computed
// beforehand; neither has a side effect, so this is the branch as written.
PROPSIM_INLINE double pick(bool condition, double if_true, double if_false)
{
    return condition ? if_true : if_false;
}

// A mask's lanes are all ones or all zeros, so the vector selection takes
// each lane whole (one blend instruction where the processor has one).
template <lane_vector T>
PROPSIM_INLINE T pick(mask_of<T> condition, T if_true, T if_false)
{
    return condition ? if_true : if_false;
}

// a * b + c for an estimate (never a result of the model, whose formulas
// are each operation rounded as written): one fused multiply-add, rounded
// once, where the source is compiled for an instruction set that has one
// for this width; else the multiplication and the addition, rounded each.
// An estimate's error bound covers either.
PROPSIM_INLINE double multiply_add_for_estimate(double a, double b, double c) { return a * b + c; }

template <lane_vector T>
PROPSIM_INLINE T multiply_add_for_estimate(T a, T b, T c)
{
#if defined(__AVX512F__)
    if constexpr (lane_count<T> == 8)
        return reinterpret_cast<T>(_mm512_fmadd_pd(reinterpret_cast<__m512d>(a),
                                                   reinterpret_cast<__m512d>(b),
                                                   reinterpret_cast<__m512d>(c)));
#endif
#if defined(__FMA__)
    if constexpr (lane_count<T> == 4)
        return reinterpret_cast<T>(_mm256_fmadd_pd(reinterpret_cast<__m256d>(a),
                                                   reinterpret_cast<__m256d>(b),
                                                   reinterpret_cast<__m256d>(c)));
#endif
    return a * b + c;
}

// |x|: the sign bit cleared, as std::fabs does.
PROPSIM_INLINE double magnitude(double x) { return __builtin_fabs(x); }

template <lane_vector T>
PROPSIM_INLINE T magnitude(T x)
{
    using bits = mask_of<T>;
    return reinterpret_cast<T>(reinterpret_cast<bits>(x) & INT64_MAX);
}

// Lane l of a vector (values and masks alike), and writing it.
template <lane_vector V>
PROPSIM_INLINE auto lane(const V& v, int l)
{
    return v[l];
}

template <lane_vector V>
PROPSIM_INLINE void set_lane(V& v, int l, double x)
{
    v[l] = x;
}

// True when every lane of the mask is set.
PROPSIM_INLINE bool all_lanes(bool m) { return m; }

// The lanes' top bits gathered by one instruction where the source is
// compiled for an instruction set that has one for this width (a mask's
// lanes are all ones or all zeros); else the lanes folded in halves, each
// half with the other, down to one.
template <lane_vector M>
PROPSIM_INLINE bool all_lanes(const M& m)
{
    if constexpr (lane_count<M> == 2) {
#if defined(__SSE2__)
        return _mm_movemask_pd(reinterpret_cast<__m128d>(m)) == 0x3;
#else
        return (m[0] & m[1]) != 0;
#endif
    } else if constexpr (lane_count<M> == 4) {
#if defined(__AVX__)
        return _mm256_movemask_pd(reinterpret_cast<__m256d>(m)) == 0xF;
#else
        const M half = m & __builtin_shufflevector(m, m, 2, 3, 0, 1);
        return (half[0] & half[1]) != 0;
#endif
    } else {
        static_assert(lane_count<M> == 8);
#if defined(__AVX512F__)
        const __m512i bits = reinterpret_cast<__m512i>(m);
        return _mm512_test_epi64_mask(bits, bits) == 0xFF;
#else
        const M half = m & __builtin_shufflevector(m, m, 4, 5, 6, 7, 0, 1, 2, 3);
        const M quarter = half & __builtin_shufflevector(half, half, 2, 3, 0, 1, 2, 3, 0, 1);
        return (quarter[0] & quarter[1]) != 0;
#endif
    }
}

}  // namespace propsim

PROPSIM_LANES_END
