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
// every trial shares the rate. Several sets of factors (rates) are taken in
// one pass over the years, each value formed as if alone.
template <class T, class Factor, int N>
PROPSIM_INLINE void present_values(T outlay, T sale_proceeds, const T* cash_flows,
                                   const Factor* const (&factors)[N], int years, T (&values)[N])
{
    T sum[N];
    for (int n = 0; n < N; ++n) sum[n] = splat<T>(0.0);
    for (int k = 1; k <= years; ++k)
        for (int n = 0; n < N; ++n) sum[n] = sum[n] + cash_flows[k - 1] / factors[n][k];
    for (int n = 0; n < N; ++n) values[n] = (sum[n] - outlay) + sale_proceeds / factors[n][years];
}

template <class T, class Factor>
PROPSIM_INLINE T present_value(T outlay, T sale_proceeds, const T* cash_flows,
                               const Factor* factors, int years)
{
    const Factor* const one_rate[1] = {factors};
    T value[1];
    present_values(outlay, sale_proceeds, cash_flows, one_rate, years, value);
    return value[0];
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
// The estimate is the polynomial in d = 1 / b, b = 1 + rate (the same double
// as the exact value's base): the outlay, and each year's flow (the last
// one's with the proceeds) times d to the power of its year, evaluated by
// Horner's rule in x = d^4 for the years of each remainder modulo four, four
// independent chains of a multiplication and an addition per year (one fused
// multiply-add where the lanes' instruction set has one, rounded once, which
// halves the operations of a round).
//
// The bound: with u = 2^-53 and S the sum of the magnitudes of the outlay and
// of the discounted flows and proceeds at base b, the exact value lies within
// 40u S of the real one (a factor takes at most 9 roundings with its
// division, the sum 31), and the estimate within 82u S: x^m carries at most
// 7m roundings (d one, d^2 three, d^4 seven), a chain's Horner steps 2m for
// the years 4m + j (m where each step is fused), d^j with its product and the
// final sums 13 (fewer where fused), the last flow with the proceeds one.
// That is 1.4e-14 S in all. The powers of 1/b run monotonically from the
// first year to the last, so S is at most `size` (the undiscounted
// magnitudes, summed once per trial) times the larger of 1 and the last
// power, and the bound takes a power up to d^3 above that (at most 8 times
// it, the lowest rate's base being 1/2): ESTIMATE_RELATIVE_ERROR times that
// covers the error more than seven times over. The absolute term covers
// values in the subnormal range (or flushed to zero). Non-finite inputs give
// a NaN or infinite estimate or bound, which decides nothing.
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

// The estimate's coefficients are the flows of years 1..years in year order,
// the last one's with the proceeds added, then zeros up to a whole number of
// groups of four years. Only the top group differs from the flows as they
// stand: it is formed once per trial into `top`, the groups below it are read
// from the flows themselves. Returns the number of groups.
inline constexpr int ESTIMATE_GROUP = 4;  // years a group

template <class T>
PROPSIM_INLINE int form_estimate_top(T sale_proceeds, const T* cash_flows, int years,
                                     T (&top)[ESTIMATE_GROUP])
{
    const int groups = (years + ESTIMATE_GROUP - 1) / ESTIMATE_GROUP;
    const int first = ESTIMATE_GROUP * (groups - 1);
    for (int j = 0; j < ESTIMATE_GROUP; ++j)
        top[j] = first + j < years ? cash_flows[first + j] : splat<T>(0.0);
    top[years - 1 - first] = top[years - 1 - first] + sale_proceeds;
    return groups;
}

// The bound from the undiscounted size and the larger of 1 and the last
// power (see above).
template <class T>
PROPSIM_INLINE T estimate_error(T size, T largest_power)
{
    return size * largest_power * ESTIMATE_RELATIVE_ERROR + ESTIMATE_ABSOLUTE_ERROR;
}

// The estimate's value from the top group of form_estimate_top and the flows.
template <class T>
PROPSIM_INLINE T estimated_value(T rate, T outlay, const T (&top)[ESTIMATE_GROUP],
                                 const T* cash_flows, int groups)
{
    const T one = splat<T>(1.0);
    const T d = one / (one + rate);
    const T d2 = d * d;
    const T d3 = d2 * d;
    const T x = d2 * d2;
    T chain0 = top[0];
    T chain1 = top[1];
    T chain2 = top[2];
    T chain3 = top[3];
    for (int g = groups - 2; g >= 0; --g) {
        const T* c = cash_flows + ESTIMATE_GROUP * g;
        chain0 = multiply_add_for_estimate(chain0, x, c[0]);
        chain1 = multiply_add_for_estimate(chain1, x, c[1]);
        chain2 = multiply_add_for_estimate(chain2, x, c[2]);
        chain3 = multiply_add_for_estimate(chain3, x, c[3]);
    }
    return (multiply_add_for_estimate(d, chain0, d2 * chain1) +
            multiply_add_for_estimate(d3, chain2, x * chain3)) -
           outlay;
}

// The bound of the estimate at `rate`. Its last power is that of the top
// group's last year, x^groups: at least the power of the last year where the
// powers grow, and no more than it times d^3. At a rate of 0 or more, b >= 1
// and every rounded power of d is at most 1, x^groups too, so the larger of
// it and 1 is 1 (estimate_error(size, 1), the same in every round of a
// trial; bound_at_unit_power says so): the powers are formed only when some
// lane's rate lies below 0 or is not a number.
template <class T>
PROPSIM_INLINE bool bound_at_unit_power(T rate)
{
    return all_lanes(rate >= splat<T>(0.0));
}

template <class T>
PROPSIM_INLINE T estimate_error_at(T rate, int groups, T size)
{
    const T one = splat<T>(1.0);
    if (bound_at_unit_power(rate)) return estimate_error(size, one);
    const T d = one / (one + rate);
    const T d2 = d * d;
    const T x = d2 * d2;
    T last_power = x;  // x^groups
    for (int g = 1; g < groups; ++g) last_power = last_power * x;
    return estimate_error(size, pick(last_power > one, last_power, one));
}

// The estimate and its bound at `rate`, from a holding period as it stands.
template <class T>
PROPSIM_INLINE value_estimate<T> estimate_present_value_at(T rate, T outlay, T sale_proceeds,
                                                           const T* cash_flows, int years, T size)
{
    T top[ESTIMATE_GROUP];
    const int groups = form_estimate_top(sale_proceeds, cash_flows, years, top);
    return {estimated_value(rate, outlay, top, cash_flows, groups),
            estimate_error_at(rate, groups, size)};
}

}  // namespace propsim

PROPSIM_LANES_END
