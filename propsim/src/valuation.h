// Reducing one holding period to a number: net present value and internal
// rate of return, on plain arrays.
#pragma once

#include <cmath>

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

// Value at time 0 of paying `outlay` now, receiving cash_flows[k-1] at the end
// of each year k = 1..years and sale_proceeds[years-1] at the end of the last.
// years must lie in 1..30.
double net_present_value(double outlay, const double* sale_proceeds, const double* cash_flows,
                         double rate, int years);

// The rate search, over any value function f(rate). Widens [0.1, 0.3] until f
// changes sign, then halves towards the root. Returns the last midpoint
// evaluated, or NO_SOLUTION when f has the same sign at both ends.
template <class ValueAt>
double search_rate(ValueAt&& value_at)
{
    double lower = FIRST_LOW_RATE;
    double upper = FIRST_HIGH_RATE;
    double lower_value = value_at(lower);
    double upper_value = value_at(upper);

    const auto clamp = [](double rate) {
        if (rate < LOWEST_RATE) return LOWEST_RATE;
        if (rate > HIGHEST_RATE) return HIGHEST_RATE;
        return rate;
    };

    for (int n = 0; n < MAX_EXPANSIONS; ++n) {
        if (lower_value * upper_value < 0.0) break;
        // The end whose value lies nearer zero moves outward; ties move the upper end.
        if (std::fabs(upper_value) > std::fabs(lower_value)) {
            lower = clamp(lower + EXPANSION_FACTOR * (lower - upper));
            lower_value = value_at(lower);
        } else {
            upper = clamp(upper + EXPANSION_FACTOR * (upper - lower));
            upper_value = value_at(upper);
        }
    }
    // A product of zero or NaN goes on to the halving.
    if (lower_value * upper_value > 0.0) return NO_SOLUTION;

    double start;
    double step;
    if (value_at(lower) < 0.0) {
        start = lower;
        step = upper - lower;
    } else {
        start = upper;
        step = lower - upper;
    }
    for (int n = 0; n < MAX_HALVINGS; ++n) {
        step = step * 0.5;
        const double mid = start + step;
        const double mid_value = value_at(mid);
        if (mid_value <= 0.0) start = mid;
        if (std::fabs(mid_value) < TOLERANCE) return mid;
        if (std::fabs(step) < TOLERANCE) return mid;
    }
    return NO_SOLUTION;  // unreachable: the step test ends the halving within 20 steps
}

// The rate at which net_present_value is zero, between -0.5 and 100, or
// NO_SOLUTION.
double internal_rate_of_return(double outlay, const double* sale_proceeds,
                               const double* cash_flows, int years);

}  // namespace propsim
