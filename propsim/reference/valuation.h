// Net present value and the rate search written plainly, one trial at a
// time: discount factors by repeated squaring, the search as an ordinary loop
// of its two phases. The tests and fuzzers hold the shipped valuation
// against it.
#pragma once

#include <cmath>

#include "src/valuation.h"

namespace propsim::reference {

using propsim::NO_SOLUTION;

// (1 + rate) to the power `year` (year >= 1) by repeated squaring from the
// lowest bit of the year. A running product differs from it in the last bit
// for some powers (1.07 to the fourth), so every year's factor is formed
// afresh.
double discount_factor(double rate, int year);

// Value at time 0 of paying `outlay` now, receiving cash_flows[k-1] at the end
// of each year k = 1..years and sale_proceeds[years-1] at the end of the last.
// years must lie in 1..30.
double net_present_value(double outlay, const double* sale_proceeds, const double* cash_flows,
                         double rate, int years);

// The interval the search brackets the root in, with the value at each end.
struct rate_interval {
    double lower;
    double upper;
    double lower_value;
    double upper_value;
};

// A widened end outside the searched range is brought back to its edge.
double clamp_rate(double rate);

// Widening: from [FIRST_LOW_RATE, FIRST_HIGH_RATE], the end whose value lies
// nearer zero (the upper one on a tie) moves outward by EXPANSION_FACTOR
// widths, until the values at the two ends differ in sign or MAX_EXPANSIONS
// steps have been taken.
template <class ValueAt>
rate_interval widen_until_sign_change(ValueAt& value_at)
{
    rate_interval r{FIRST_LOW_RATE, FIRST_HIGH_RATE, 0.0, 0.0};
    r.lower_value = value_at(r.lower);
    r.upper_value = value_at(r.upper);
    for (int step = 0; step < MAX_EXPANSIONS; ++step) {
        if (r.lower_value * r.upper_value < 0.0) break;
        if (std::fabs(r.upper_value) > std::fabs(r.lower_value)) {
            r.lower = clamp_rate(r.lower + EXPANSION_FACTOR * (r.lower - r.upper));
            r.lower_value = value_at(r.lower);
        } else {
            r.upper = clamp_rate(r.upper + EXPANSION_FACTOR * (r.upper - r.lower));
            r.upper_value = value_at(r.upper);
        }
    }
    return r;
}

// Halving: from the end whose value (asked again) is below zero, or else the
// upper end, towards the other end; the start moves to each midpoint whose
// value is not above zero. Ends on a value or a step smaller than TOLERANCE,
// returning the midpoint last evaluated.
template <class ValueAt>
double halve_towards_root(ValueAt& value_at, const rate_interval& r)
{
    double start;
    double step;
    if (value_at(r.lower) < 0.0) {
        start = r.lower;
        step = r.upper - r.lower;
    } else {
        start = r.upper;
        step = r.lower - r.upper;
    }
    for (int halving = 0; halving < MAX_HALVINGS; ++halving) {
        step = step * 0.5;
        const double mid = start + step;
        const double value = value_at(mid);
        if (value <= 0.0) start = mid;
        if (std::fabs(value) < TOLERANCE) return mid;
        if (std::fabs(step) < TOLERANCE) return mid;
    }
    return NO_SOLUTION;
}

// The rate at which value_at(rate) is zero, evaluating value_at at every rate
// the search needs, in order: a rate between LOWEST_RATE and HIGHEST_RATE, or
// NO_SOLUTION when the value has the same sign at both ends once widened.
template <class ValueAt>
double search_rate(ValueAt&& value_at)
{
    const rate_interval r = widen_until_sign_change(value_at);
    if (r.lower_value * r.upper_value > 0.0) return NO_SOLUTION;
    return halve_towards_root(value_at, r);
}

// The rate at which net_present_value is zero, or NO_SOLUTION.
double internal_rate_of_return(double outlay, const double* sale_proceeds, const double* cash_flows,
                               int years);

}  // namespace propsim::reference
