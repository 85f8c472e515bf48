// The internal rate of return of several trials at once, one per lane: the
// rate at which the present value is zero, found by widening [FIRST_LOW_RATE,
// FIRST_HIGH_RATE] until the value changes sign, then halving towards the
// root. The searches go side by side in step: rate() names the rate each
// lane's search needs the value of next, and accept() hands the values back.
// The result is the last midpoint evaluated, or NO_SOLUTION when the value
// has the same sign at both ends once widened.
//
// Each lane holds its phase, which says what the value handed to accept()
// is. A lane changes phase only in one of the small functions below, each
// applied to the lanes in one phase; every other lane passes through them
// unchanged (pick), so lanes in different phases take the same instructions,
// and a lane that has finished keeps its result whatever it is handed.
#pragma once

#include <cstdint>
#include <type_traits>

#include "lanes.h"
#include "valuation.h"

PROPSIM_LANES_BEGIN

namespace propsim {

enum search_phase : std::int64_t {
    FIRST_LOWER,    // the value at FIRST_LOW_RATE
    FIRST_UPPER,    // the value at FIRST_HIGH_RATE
    WIDENED_LOWER,  // the value at a lower end just moved outward
    WIDENED_UPPER,  // the value at an upper end just moved outward
    HALVING,        // the value at a midpoint
    FINISHED,       // the result is known
};

// Masks are combined with & and | for one trial (bool) as for lanes: both
// sides are plain comparisons, computed either way.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wbitwise-instead-of-logical"
#endif

template <class T>
class rate_search {
public:
    using mask = mask_of<T>;

    PROPSIM_INLINE rate_search() { start_over(); }

    // Every lane back at its start, its first request FIRST_LOW_RATE. Each
    // member is set where it lies: a fresh search assigned over this one
    // would be built aside and copied in whole.
    PROPSIM_INLINE void start_over()
    {
        phase_ = all_in(FIRST_LOWER);
        lower_ = splat<T>(FIRST_LOW_RATE);
        upper_ = splat<T>(FIRST_HIGH_RATE);
        lower_value_ = splat<T>(0.0);
        upper_value_ = splat<T>(0.0);
        lower_error_ = splat<T>(0.0);
        upper_error_ = splat<T>(0.0);
        undecided_ = splat<T>(0.0) != splat<T>(0.0);  // no lane
        steps_ = splat<T>(0.0);
        start_ = splat<T>(0.0);
        step_ = splat<T>(0.0);
        rate_ = splat<T>(FIRST_LOW_RATE);
        result_ = splat<T>(NO_SOLUTION);
    }

    // The rate to evaluate next; the first request is FIRST_LOW_RATE.
    PROPSIM_INLINE T rate() const { return rate_; }
    PROPSIM_INLINE mask done() const { return in(FINISHED); }
    // The search's answer once done: a rate between LOWEST_RATE and
    // HIGHEST_RATE, or NO_SOLUTION.
    PROPSIM_INLINE T result() const { return result_; }

    // The values at FIRST_LOW_RATE and FIRST_HIGH_RATE, every lane's first
    // two requests, which a search takes first: the lower end's, then the
    // upper end's.
    //
    // A value handed to these and to accept() may be an estimate whose exact
    // value lies within `error` of it (0 for an exact value). An end's value
    // decides only by its sign and by which end's magnitude is the larger,
    // and the search takes the steps that the exact values would take so
    // long as every such decision is clear of the estimates' errors; where
    // one is not, the lane is marked undecided (all_decided() turns false),
    // and its steps from then on may differ from the exact values': the
    // caller starts the search over with exact values.
    PROPSIM_INLINE void accept_first_values(T at_low_rate, T at_high_rate, T error = splat<T>(0.0))
    {
        accept_first_lower(at_low_rate, error);
        accept_widened_end(at_high_rate, error);
    }

    // The values at the rates requested after those, one per lane: the
    // midpoints first, then the ends, so that no lane moves on twice in one
    // round. An estimate is for the ends only: the midpoints' lanes take it
    // only where settled_by() says it decides as the exact value would.
    PROPSIM_INLINE void accept(T value, T error = splat<T>(0.0))
    {
        accept_midpoint(value);
        accept_widened_end(value, error);
    }

    // True while every decision taken from an estimate was clear of its error.
    PROPSIM_INLINE bool all_decided() const { return all_lanes(is_not(undecided_)); }

    // The lanes whose next value is an end's (those neither halving nor finished).
    PROPSIM_INLINE mask at_an_end() const { return is_not(in(HALVING) | in(FINISHED)); }

    // True when every lane is halving or finished: accept_midpoint() serves.
    PROPSIM_INLINE bool midpoints_only() const { return all_lanes(in(HALVING) | in(FINISHED)); }

    // The value at a midpoint: the start moves to the midpoint when the value
    // is not above zero; the search ends on a small value or a small step,
    // else halves the step and asks for the next midpoint.
    //
    // The step never runs out of halvings: the ends lie within LOWEST_RATE
    // and HIGHEST_RATE (they start there and every move is clamped), so the
    // first step is at most half that span, 50.25, and halving it exactly
    // brings it below TOLERANCE by the 20th midpoint, long before the
    // MAX_HALVINGS-th, at which the search would give up with NO_SOLUTION.
    // So neither the halvings nor that limit are counted here.
    static_assert((HIGHEST_RATE - LOWEST_RATE) / 2 * 0x1p-19 < TOLERANCE && MAX_HALVINGS > 20,
                  "the step falls below TOLERANCE before the halvings run out");
    PROPSIM_INLINE void accept_midpoint(T value)
    {
        const mask halving = in(HALVING);
        const T mid = rate_;
        start_ = pick(halving & (value <= splat<T>(0.0)), mid, start_);
        const mask converged = halving & ((magnitude(value) < splat<T>(TOLERANCE)) |
                                          (magnitude(step_) < splat<T>(TOLERANCE)));
        const mask halves = halving & is_not(converged);
        step_ = pick(halves, step_ * 0.5, step_);
        rate_ = pick(halves, start_ + step_, rate_);
        finish(converged, mid);
    }

    // The margins around zero and TOLERANCE within which an estimate with
    // this error decides nothing: a little wider than the error, so that
    // rounding in forming them cannot matter. Formed once per trial where
    // the error is the same for every round.
    struct settle_margins {
        T near_zero;
        T below_tolerance;
        T above_tolerance;
    };
    PROPSIM_INLINE static settle_margins margins_for(T error)
    {
        const T near_tolerance = error + TOLERANCE * 0x1p-40;
        return {error + 1e-300, splat<T>(TOLERANCE) - near_tolerance,
                splat<T>(TOLERANCE) + near_tolerance};
    }

    // The lanes for which accept() would do the same with any value within
    // the margins' error of `estimate` as with the exact one: those that have
    // finished, and those halving whose value is clear of zero and of
    // TOLERANCE by more than the error (a midpoint's value decides nothing
    // else). A search elsewhere stores the value, and needs it exactly.
    PROPSIM_INLINE mask settled_by(T estimate, const settle_margins& margins) const
    {
        const T size = magnitude(estimate);
        const mask sign_clear = size > margins.near_zero;
        const mask size_clear = (size < margins.below_tolerance) | (size > margins.above_tolerance);
        return in(FINISHED) | (in(HALVING)&sign_clear & size_clear);
    }

private:
    // A phase per lane: 64-bit integers for lanes, one for a single trial.
    using phases = std::conditional_t<lane_vector<T>, mask, std::int64_t>;

    PROPSIM_INLINE static phases all_in(search_phase p)
    {
        if constexpr (lane_vector<T>) {
            return phases{} + static_cast<std::int64_t>(p);
        } else {
            return p;
        }
    }

    PROPSIM_INLINE mask in(search_phase p) const { return phase_ == all_in(p); }

    PROPSIM_INLINE void enter(mask lanes, search_phase p)
    {
        if constexpr (lane_vector<T>) {
            phase_ = (lanes & all_in(p)) | (~lanes & phase_);
        } else {
            if (lanes) phase_ = p;
        }
    }

    PROPSIM_INLINE static T clamp(T rate)
    {
        return pick(rate < splat<T>(LOWEST_RATE), splat<T>(LOWEST_RATE),
                    pick(rate > splat<T>(HIGHEST_RATE), splat<T>(HIGHEST_RATE), rate));
    }

    // The value at FIRST_LOW_RATE: the one at FIRST_HIGH_RATE is asked next.
    PROPSIM_INLINE void accept_first_lower(T value, T error)
    {
        const mask lanes = in(FIRST_LOWER);
        lower_value_ = pick(lanes, value, lower_value_);
        lower_error_ = pick(lanes, error, lower_error_);
        rate_ = pick(lanes, upper_, rate_);
        enter(lanes, FIRST_UPPER);
    }

    // The value at an end just asked for: with both ends known, another
    // widening step unless the ends differ in sign or every step has been
    // taken; else no solution when the ends have the same sign, and the
    // halving otherwise (a product of zero or NaN included).
    PROPSIM_INLINE void accept_widened_end(T value, T error)
    {
        const T zero = splat<T>(0.0);
        const mask at_upper = in(FIRST_UPPER) | in(WIDENED_UPPER);
        const mask at_lower = in(WIDENED_LOWER);
        upper_value_ = pick(at_upper, value, upper_value_);
        lower_value_ = pick(at_lower, value, lower_value_);
        upper_error_ = pick(at_upper, error, upper_error_);
        lower_error_ = pick(at_lower, error, lower_error_);
        const mask widening = at_upper | at_lower;
        const T product = lower_value_ * upper_value_;
        mark_unclear_decisions(widening, product);
        const mask widens = widening & (steps_ < splat<T>(MAX_EXPANSIONS)) & is_not(product < zero);
        const mask stuck = move_an_end(widens);
        const mask stopped = widening & (is_not(widens) | stuck);
        const mask same_sign = product > zero;
        finish(stopped & same_sign, splat<T>(NO_SOLUTION));
        start_halving(stopped & is_not(same_sign));
    }

    // The end whose value lies nearer zero (ties: the upper one) moves
    // outward by EXPANSION_FACTOR widths, clamped to the searched range, and
    // its value is asked next.
    //
    // An end already at its clamp stays where it is, and its value asked
    // again would be the same bits (a valuation is a pure function): the
    // search would go through this same round, nothing changing but the
    // count of steps, until the steps ran out and it stopped with the values
    // it holds now. Such lanes are returned, unmoved, to stop at once.
    PROPSIM_INLINE mask move_an_end(mask lanes)
    {
        const mask lower_chosen = lanes & (magnitude(upper_value_) > magnitude(lower_value_));
        const mask upper_chosen = lanes & is_not(lower_chosen);
        const T moved_lower = clamp(lower_ + EXPANSION_FACTOR * (lower_ - upper_));
        const T moved_upper = clamp(upper_ + EXPANSION_FACTOR * (upper_ - lower_));
        const mask stuck =
            (lower_chosen & (moved_lower == lower_)) | (upper_chosen & (moved_upper == upper_));
        const mask lower_moves = lower_chosen & is_not(stuck);
        const mask upper_moves = upper_chosen & is_not(stuck);
        lower_ = pick(lower_moves, moved_lower, lower_);
        upper_ = pick(upper_moves, moved_upper, upper_);
        steps_ = steps_ + pick(lower_moves | upper_moves, splat<T>(1.0), splat<T>(0.0));
        rate_ = pick(lower_moves, lower_, pick(upper_moves, upper_, rate_));
        enter(lower_moves, WIDENED_LOWER);
        enter(upper_moves, WIDENED_UPPER);
        return stuck;
    }

    // The halving starts at the lower end when the value there is below zero,
    // else at the upper end; the step points to the other end, and the first
    // midpoint lies half a step from the start. The value at the lower end is
    // the one held for that same rate: a valuation is a pure function, so
    // asking for it again would give the same bits.
    PROPSIM_INLINE void start_halving(mask lanes)
    {
        const mask from_lower = lower_value_ < splat<T>(0.0);
        start_ = pick(lanes, pick(from_lower, lower_, upper_), start_);
        step_ = pick(lanes, pick(from_lower, upper_ - lower_, lower_ - upper_) * 0.5, step_);
        rate_ = pick(lanes, start_ + step_, rate_);
        enter(lanes, HALVING);
    }

    // Below this an end's value is not taken as clear of zero: the product
    // of two values above it neither underflows to zero nor loses its sign.
    static constexpr double CLEAR_OF_ZERO = 1e-100;

    // Marks the lanes among `lanes` whose decisions from their ends' values
    // (the signs, and which magnitude is the larger where the signs agree)
    // could differ for the exact values, where either end holds an estimate.
    // The margins are twice the errors, so that the rounding of forming them
    // and of the difference of the magnitudes cannot matter.
    PROPSIM_INLINE void mark_unclear_decisions(mask lanes, T product)
    {
        const T zero = splat<T>(0.0);
        const mask estimated =
            lanes & (is_not(lower_error_ == zero) | is_not(upper_error_ == zero));
        const T lower_size = magnitude(lower_value_);
        const T upper_size = magnitude(upper_value_);
        const mask signs_clear = (lower_size > lower_error_ * 2.0 + CLEAR_OF_ZERO) &
                                 (upper_size > upper_error_ * 2.0 + CLEAR_OF_ZERO);
        const mask sizes_clear =
            magnitude(upper_size - lower_size) > (lower_error_ + upper_error_) * 2.0;
        const mask clear = signs_clear & ((product < zero) | sizes_clear);
        undecided_ = undecided_ | (estimated & is_not(clear));
    }

    PROPSIM_INLINE void finish(mask lanes, T result)
    {
        result_ = pick(lanes, result, result_);
        enter(lanes, FINISHED);
    }

    phases phase_;
    T lower_;
    T upper_;
    T lower_value_;
    T upper_value_;
    T lower_error_;  // how far each end's exact value may lie from its value
    T upper_error_;
    mask undecided_;
    T steps_;  // widening steps taken so far
    T start_;
    T step_;
    T rate_;
    T result_;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

}  // namespace propsim

PROPSIM_LANES_END
