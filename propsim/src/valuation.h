// Reducing one holding period to a number: net present value and internal
// rate of return, on plain arrays.
#pragma once

#include <cmath>

#include "lanes.h"
#include "scenario.h"

PROPSIM_LANES_BEGIN

namespace propsim {

// The value of a trial whose measure has no answer; recognised by equality.
inline constexpr double NO_SOLUTION = -100000000.0001;

// Settings of the rate search. TOLERANCE serves both ending tests: a present
// value (currency units) at the midpoint, and the step (a rate per year).
inline constexpr double FIRST_LOW_RATE = 0.1;
inline constexpr double FIRST_HIGH_RATE = 0.3;
inline constexpr double EXPANSION_FACTOR = 1.6;
inline constexpr double LOWEST_RATE = -0.5;
inline constexpr double HIGHEST_RATE = 100.0;
inline constexpr int MAX_EXPANSIONS = 50;
inline constexpr int MAX_HALVINGS = 50;
inline constexpr double TOLERANCE = 0.0001;

// The factors of years 1..years, factors[k] = (1 + rate) to the power k by
// repeated squaring from the lowest bit of k, with the same multiplications
// in the same order and so the same bits, but each squared base formed once:
// repeated squaring multiplies in the bases of the set bits from the lowest
// up, so the factor of k is the factor of k without its top bit, times the
// base of that bit. Each factor is handed to use(k, factor) as soon as it is
// formed. factors[0] = 1; `years` at most YEAR_COUNT.
template <class T, class Use>
PROPSIM_INLINE void for_each_discount_factor(T rate, int years, T* factors, Use&& use)
{
    const T one = splat<T>(1.0);
    factors[0] = one;
    T top_base = one + rate;  // (1 + rate) to the power top_bit
    int k = 1;
    for (int top_bit = 1; k <= years; top_bit *= 2) {
        if (top_bit > 1) top_base = top_base * top_base;
        // The years whose top bit is top_bit: top_bit .. 2 top_bit - 1.
        const int last = 2 * top_bit - 1 < years ? 2 * top_bit - 1 : years;
        for (; k <= last; ++k) {
            const T factor = factors[k - top_bit] * top_base;
            factors[k] = factor;
            use(k, factor);
        }
    }
}

template <class T>
PROPSIM_INLINE void form_discount_factors(T rate, int years, T* factors)
{
    for_each_discount_factor(rate, years, factors, [](int, T) __attribute__((always_inline)){});
}

// The net present value from the factors of each year: the cash flows of
// years 1..years discounted and summed in year order, less the outlay, plus
// the discounted proceeds of the last year. `Factor` is T, or double when
// every trial shares the rate.
template <class T, class Factor>
PROPSIM_INLINE T present_value(T outlay, T sale_proceeds, const T* cash_flows,
                               const Factor* factors, int years)
{
    T sum = splat<T>(0.0);
    for (int k = 1; k <= years; ++k) sum = sum + cash_flows[k - 1] / factors[k];
    return (sum - outlay) + sale_proceeds / factors[years];
}

// The same at a rate of each trial's own: each cash flow is discounted as
// soon as its year's factor is formed, the same operations in the same order.
template <class T>
PROPSIM_INLINE T present_value_at(T rate, T outlay, T sale_proceeds, const T* cash_flows, int years)
{
    T factors[YEAR_COUNT + 1];
    T sum = splat<T>(0.0);
    const auto discount = [&](int k, T factor) __attribute__((always_inline))
    {
        sum = sum + cash_flows[k - 1] / factor;
    };
    for_each_discount_factor(rate, years, factors, discount);
    return (sum - outlay) + sale_proceeds / factors[years];
}

// The same value estimated with one division instead of one per year, and a
// bound on how far the exact value can lie from the estimate. Good only for
// deciding on which side of zero, or of TOLERANCE, the exact value falls
// when it is not within the bound of it; never a result.
//
// The bound: with u = 2^-53 and S the sum of the magnitudes of the outlay and
// of the discounted flows and proceeds at base b = 1 + rate (the same double
// in both), the exact value lies within 40u S of the real one (a factor
// takes at most 9 roundings with its division, the sum 31), and the estimate
// within 92u S (a power of 1/b takes at most 2k roundings by year k, then
// the product, and a sum in either order 31): 1.5e-14 S in all. The powers of
// 1/b run monotonically from the first year to the last, so S is at most
// `size` (the undiscounted magnitudes, summed once per trial) times the
// larger of 1 and the last power; ESTIMATE_RELATIVE_ERROR times that covers
// the error more than six times over. The absolute term covers values in the
// subnormal range (or flushed to zero). Non-finite inputs give a NaN or
// infinite estimate or bound, which decides nothing.
inline constexpr double ESTIMATE_RELATIVE_ERROR = 1e-13;
inline constexpr double ESTIMATE_ABSOLUTE_ERROR = 1e-290;

template <class T>
struct value_estimate {
    T value;
    T error;  // the exact value lies within this of `value`
};

// |outlay| + the |cash_flows| of the years + |sale_proceeds|, once per trial.
template <class T>
PROPSIM_INLINE T undiscounted_size(T outlay, T sale_proceeds, const T* cash_flows, int years)
{
    T size = magnitude(outlay) + magnitude(sale_proceeds);
    for (int k = 0; k < years; ++k) size = size + magnitude(cash_flows[k]);
    return size;
}

// Odd and even years in two independent chains, so that no chain of
// dependent operations runs through all the years.
template <class T>
PROPSIM_INLINE value_estimate<T> estimate_present_value_at(T rate, T outlay, T sale_proceeds,
                                                           const T* cash_flows, int years, T size)
{
    const T one = splat<T>(1.0);
    const T discount = one / (one + rate);
    const T discount2 = discount * discount;
    T odd_power = discount;    // of year k
    T even_power = discount2;  // of year k + 1
    T odd_sum = splat<T>(0.0);
    T even_sum = splat<T>(0.0);
    T last_power = one;  // of the last year taken
    int k = 1;
    // Four years a turn while they last (half the loop's own instructions),
    // then two.
    for (; k + 2 < years; k += 4) {
        odd_sum = odd_sum + cash_flows[k - 1] * odd_power;
        even_sum = even_sum + cash_flows[k] * even_power;
        odd_power = odd_power * discount2;
        even_power = even_power * discount2;
        last_power = even_power;
        odd_sum = odd_sum + cash_flows[k + 1] * odd_power;
        even_sum = even_sum + cash_flows[k + 2] * even_power;
        odd_power = odd_power * discount2;
        even_power = even_power * discount2;
    }
    for (; k < years; k += 2) {
        last_power = even_power;
        odd_sum = odd_sum + cash_flows[k - 1] * odd_power;
        even_sum = even_sum + cash_flows[k] * even_power;
        odd_power = odd_power * discount2;
        even_power = even_power * discount2;
    }
    if (k == years) {  // an odd number of years: the last one
        last_power = odd_power;
        odd_sum = odd_sum + cash_flows[k - 1] * odd_power;
    }
    const T value = ((odd_sum + even_sum) - outlay) + sale_proceeds * last_power;
    const T largest_power = pick(last_power > one, last_power, one);
    return {value, size * largest_power * ESTIMATE_RELATIVE_ERROR + ESTIMATE_ABSOLUTE_ERROR};
}

}  // namespace propsim

PROPSIM_LANES_END
