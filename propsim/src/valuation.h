// Reducing one holding period to a number: net present value and internal
// rate of return, on plain arrays.
#pragma once

#include <cmath>

#include "lanes.h"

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

// The longest holding period, and so the last year a factor is needed for.
inline constexpr int MAX_YEARS = 30;

// (1 + rate) to the power `year` (year >= 1) by repeated squaring from the
// lowest bit. This differs from a running product in the last bit for some
// powers, so every year's factor is formed afresh.
inline double discount_factor(double rate, int year)
{
    double base = 1.0 + rate;
    double factor = 1.0;
    for (unsigned bits = static_cast<unsigned>(year);;) {
        if (bits & 1u) factor = factor * base;
        bits >>= 1;
        if (bits == 0) break;
        base = base * base;
    }
    return factor;
}

// The factors of years 1..years, factors[k] = discount_factor(rate, k), with
// the same multiplications in the same order and so the same bits, but each
// squared base formed once: the rule multiplies in the bases of the set bits
// from the lowest up, so the factor of k is the factor of k without its top
// bit, times the base of that bit. Each factor is handed to use(k, factor)
// as soon as it is formed. factors[0] = 1; `years` at most MAX_YEARS.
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
    T factors[MAX_YEARS + 1];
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

// Value at time 0 of paying `outlay` now, receiving cash_flows[k-1] at the end
// of each year k = 1..years and sale_proceeds[years-1] at the end of the last.
// years must lie in 1..30.
double net_present_value(double outlay, const double* sale_proceeds, const double* cash_flows,
                         double rate, int years);

// The rate search as a sequence of requests, so that the searches of several
// trials can go side by side in lanes: rate() names the rate whose value the
// search needs next, and accept() hands that value back. Widens [0.1, 0.3]
// until the value changes sign, then halves towards the root; the result is
// the last midpoint evaluated, or NO_SOLUTION when the value has the same sign
// at both ends. Every step is written without branches (pick), so lanes in
// different phases take the same instructions; a lane that has finished
// keeps its result whatever it is handed.
//
// Before the halving the rule evaluates the lower end once more. The search
// asks for that value again (`asked_again`, what a caller that counts the
// evaluations sees), or takes the value it holds for that same rate
// (`reused`): a valuation is a pure function, so the bits are the same.
enum class lower_end_value { asked_again, reused };

// Masks are combined with & and | for one trial (bool) as for lanes: both
// sides are plain comparisons, computed either way.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wbitwise-instead-of-logical"
#endif

template <class T, lower_end_value Lower = lower_end_value::asked_again>
class basic_rate_search {
public:
    using mask = mask_of<T>;

    // The rate to evaluate next; the first request is FIRST_LOW_RATE.
    PROPSIM_INLINE T rate() const { return rate_; }
    PROPSIM_INLINE mask done() const { return phase_ == splat<T>(FINISHED); }
    // The search's answer once done: a rate between -0.5 and 100, or NO_SOLUTION.
    PROPSIM_INLINE T result() const { return result_; }

    PROPSIM_INLINE void accept(T value);

    // accept() when every lane is halving or finished: the midpoints alone.
    PROPSIM_INLINE void accept_midpoint(T value);

    // True when every lane is halving or finished: accept_midpoint() serves.
    PROPSIM_INLINE bool midpoints_only() const { return all_lanes(in(HALVING) | in(FINISHED)); }

    // The lanes for which accept() would do the same with any value within
    // `error` of `estimate` as with the exact one: those that have finished,
    // and those halving whose value is clear of zero and of TOLERANCE by more
    // than the error (the halving looks at nothing else). A search elsewhere
    // stores the value, and needs it exactly.
    PROPSIM_INLINE mask settled_by(value_estimate<T> estimate) const;

private:
    // The phases, held as T so that each lane has its own.
    static constexpr double FIRST_LOW = 0.0;      // value at the first lower rate asked
    static constexpr double FIRST_HIGH = 1.0;     // value at the first upper rate asked
    static constexpr double WIDENED_LOWER = 2.0;  // value at a moved lower end asked
    static constexpr double WIDENED_UPPER = 3.0;  // value at a moved upper end asked
    static constexpr double RECHECK_LOWER = 4.0;  // value at the lower end asked again
    static constexpr double HALVING = 5.0;        // value at a midpoint asked
    static constexpr double FINISHED = 6.0;

    PROPSIM_INLINE mask in(double phase) const { return phase_ == splat<T>(phase); }

    PROPSIM_INLINE static T clamp(T rate)
    {
        return pick(rate < splat<T>(LOWEST_RATE), splat<T>(LOWEST_RATE),
                    pick(rate > splat<T>(HIGHEST_RATE), splat<T>(HIGHEST_RATE), rate));
    }

    T phase_ = splat<T>(FIRST_LOW);
    T lower_ = splat<T>(FIRST_LOW_RATE);
    T upper_ = splat<T>(FIRST_HIGH_RATE);
    T lower_value_ = splat<T>(0.0);
    T upper_value_ = splat<T>(0.0);
    T steps_ = splat<T>(0.0);  // widening steps, then halving steps, taken so far
    T start_ = splat<T>(0.0);
    T step_ = splat<T>(0.0);
    T rate_ = splat<T>(FIRST_LOW_RATE);
    T result_ = splat<T>(NO_SOLUTION);
};

template <class T, lower_end_value Lower>
PROPSIM_INLINE void basic_rate_search<T, Lower>::accept(T value)
{
    const T zero = splat<T>(0.0);
    const mask first_low = in(FIRST_LOW);
    const mask first_high = in(FIRST_HIGH);
    const mask widened_lower = in(WIDENED_LOWER);
    const mask widened_upper = in(WIDENED_UPPER);
    const mask recheck = in(RECHECK_LOWER);

    // The midpoints first; the lanes below are all in other phases.
    accept_midpoint(value);

    // The value belongs to the end that was asked for.
    lower_value_ = pick(first_low | widened_lower, value, lower_value_);
    upper_value_ = pick(first_high | widened_upper, value, upper_value_);

    // With both ends known: another widening step unless the ends differ in
    // sign or every step has been taken. The end whose value lies nearer zero
    // moves outward by 1.6 widths; ties move the upper end.
    const mask widening = first_high | widened_lower | widened_upper;
    const T product = lower_value_ * upper_value_;
    const mask widens = widening & (steps_ < splat<T>(MAX_EXPANSIONS)) & is_not(product < zero);
    const mask lower_moves = widens & (magnitude(upper_value_) > magnitude(lower_value_));
    const mask upper_moves = widens & is_not(lower_moves);
    const T moved_lower = clamp(lower_ + EXPANSION_FACTOR * (lower_ - upper_));
    const T moved_upper = clamp(upper_ + EXPANSION_FACTOR * (upper_ - lower_));
    lower_ = pick(lower_moves, moved_lower, lower_);
    upper_ = pick(upper_moves, moved_upper, upper_);
    steps_ = steps_ + pick(widens, splat<T>(1.0), zero);
    // Widening over: no solution when the ends have the same sign; a product
    // of zero or NaN goes on to the halving, which starts from the value at
    // the lower end.
    const mask stopped = widening & is_not(widens);
    const mask no_solution = stopped & (product > zero);
    const mask to_halving = stopped & is_not(product > zero);
    constexpr bool reuse = Lower == lower_end_value::reused;
    const mask asks_lower_again = reuse ? mask{} : to_halving;

    // The value at the lower end picks the start: the lower end when it is
    // below zero, else the upper; the step points to the other end, and the
    // first midpoint is half a step from the start.
    const mask halving_starts = reuse ? to_halving : recheck;
    const mask from_lower = (reuse ? lower_value_ : value) < zero;
    start_ = pick(halving_starts, pick(from_lower, lower_, upper_), start_);
    step_ = pick(halving_starts, pick(from_lower, upper_ - lower_, lower_ - upper_) * 0.5, step_);
    steps_ = pick(halving_starts, zero, steps_);
    result_ = pick(no_solution, splat<T>(NO_SOLUTION), result_);

    rate_ = pick(first_low, upper_,
                 pick(lower_moves | asks_lower_again, lower_,
                      pick(upper_moves, upper_, pick(halving_starts, start_ + step_, rate_))));
    phase_ = pick(first_low, splat<T>(FIRST_HIGH),
                  pick(lower_moves, splat<T>(WIDENED_LOWER),
                       pick(upper_moves, splat<T>(WIDENED_UPPER),
                            pick(asks_lower_again, splat<T>(RECHECK_LOWER),
                                 pick(halving_starts, splat<T>(HALVING),
                                      pick(no_solution, splat<T>(FINISHED), phase_))))));
}

template <class T, lower_end_value Lower>
PROPSIM_INLINE void basic_rate_search<T, Lower>::accept_midpoint(T value)
{
    // The start moves to the midpoint when its value is not above zero; the
    // search ends on a small value or a small step, else halves the step.
    const T zero = splat<T>(0.0);
    const mask halving = in(HALVING);
    const T mid = rate_;
    start_ = pick(halving & (value <= zero), mid, start_);
    const mask converged = halving & ((magnitude(value) < splat<T>(TOLERANCE)) |
                                      (magnitude(step_) < splat<T>(TOLERANCE)));
    steps_ = steps_ + pick(halving, splat<T>(1.0), zero);
    const mask exhausted = halving & is_not(converged) & (steps_ == splat<T>(MAX_HALVINGS));
    const mask halves = halving & is_not(converged) & is_not(exhausted);
    step_ = pick(halves, step_ * 0.5, step_);
    result_ = pick(converged, mid, pick(exhausted, splat<T>(NO_SOLUTION), result_));
    rate_ = pick(halves, start_ + step_, rate_);
    phase_ = pick(converged | exhausted, splat<T>(FINISHED), phase_);
}

template <class T, lower_end_value Lower>
PROPSIM_INLINE mask_of<T> basic_rate_search<T, Lower>::settled_by(value_estimate<T> estimate) const
{
    const T v = estimate.value;
    const T size = magnitude(v);
    // Margins a little wider than the error, so that rounding in forming
    // them cannot matter.
    const T near_zero = estimate.error + 1e-300;
    const T near_tolerance = estimate.error + TOLERANCE * 0x1p-40;
    const mask sign_clear = (v < -near_zero) | (v > near_zero);
    const mask size_clear = (size < splat<T>(TOLERANCE) - near_tolerance) |
                            (size > splat<T>(TOLERANCE) + near_tolerance);
    return in(FINISHED) | (in(HALVING)&sign_clear & size_clear);
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

using rate_search = basic_rate_search<double>;

// The rate search over any value function f(rate), evaluating f at every rate
// the search requests, in order.
template <class ValueAt>
double search_rate(ValueAt&& value_at)
{
    rate_search search;
    while (!search.done()) search.accept(value_at(search.rate()));
    return search.result();
}

// The rate at which net_present_value is zero, between -0.5 and 100, or
// NO_SOLUTION.
double internal_rate_of_return(double outlay, const double* sale_proceeds, const double* cash_flows,
                               int years);

}  // namespace propsim
