// The trial loop over lanes: blocks of trials drawn and traced in trial
// order, projected side by side and valued by the measure. Written once as
// templates over the lane type and compiled for each vector width the
// processor may have (simulation.cpp, trial_loop_avx2.cpp,
// trial_loop_avx512.cpp): only more
// lanes go through each instruction, so every width gives the same bits.
#pragma once

#include <utility>

#include "field_table.h"
#include "lanes.h"
#include "perturbation.h"
#include "projection.h"
#include "rate_search.h"
#include "scenario.h"
#include "statistics.h"
#include "valuation.h"

PROPSIM_LANES_BEGIN

namespace propsim {

// What every trial of one call shares. Without `trace` the trials are
// drawn and not traced.
struct trial_setup {
    const scenario_record& master;
    const simulation_settings& settings;
    const propsim_tables::measure_row* measure;  // null for a number that names no measure
    double* trial_results;
    generator_state& generator;
    trial_trace* trace;
};

inline trial_shocks draw_and_trace(const trial_setup& t)
{
    const trial_shocks shocks = draw_shocks(t.generator, t.settings.shocks);
    if (t.trace != nullptr) t.trace->write(shocks);
    return shocks;
}

// A block of consecutive trials, one per lane, drawn and traced one by one
// in trial order, then projected side by side.
template <class L>
struct trial_block {
    static constexpr int size = lane_count<L>;
    int first_trial = 0;
    holding_period<L> period;  // the measure's pair of series
};

// Blocks are projected two at a time (see project_holding_periods).
inline constexpr int BLOCKS_PROJECTED_TOGETHER = 2;
static_assert(TRIAL_COUNT % (BLOCKS_PROJECTED_TOGETHER * lane_count<eight_lanes>) == 0,
              "the trials come in whole pairs of blocks");

template <class L>
using block_pair = trial_block<L>* const[BLOCKS_PROJECTED_TOGETHER];

// Draws and traces the trials of two consecutive blocks from first_trial on,
// in order, and projects them.
template <class L>
PROPSIM_INLINE void project_blocks(const trial_setup& t, int first_trial, block_pair<L>& blocks)
{
    constexpr int N = BLOCKS_PROJECTED_TOGETHER;
    shock_factors<L> f[N];
    for (int n = 0; n < N; ++n) {
        for (int l = 0; l < lane_count<L>; ++l) {
            const trial_shocks shocks = draw_and_trace(t);
            set_lane(f[n].income, l, shocks.income);
            set_lane(f[n].loss, l, shocks.loss);
            set_lane(f[n].value, l, shocks.value);
            set_lane(f[n].price, l, shocks.price);
        }
    }
    holding_period<L>* const periods[N] = {&blocks[0]->period, &blocks[1]->period};
    project_holding_periods(t.master, f, t.settings.holding_years, t.measure->after_tax(), periods);
    for (int n = 0; n < N; ++n) blocks[n]->first_trial = first_trial + n * blocks[n]->size;
}

// Keeps a call's price numbers on the stack of the loop that declares it,
// for `trace` (if any) to copy while it lives.
class price_numbers_in_use {
public:
    PROPSIM_INLINE price_numbers_in_use(trial_trace* trace, double scale) : trace_(trace)
    {
        if (trace_ != nullptr) trace_->use_price_numbers(numbers_, scale);
    }
    PROPSIM_INLINE ~price_numbers_in_use()
    {
        if (trace_ != nullptr) trace_->stop_using_price_numbers();
    }
    price_numbers_in_use(const price_numbers_in_use&) = delete;
    price_numbers_in_use& operator=(const price_numbers_in_use&) = delete;

private:
    trial_trace* trace_;
    price_numbers numbers_;
};

// The present-value measures: one rate for every trial, so one set of
// discount factors for the call. The loop's frame is small, so the trace's
// price numbers are kept in it.
template <class L>
PROPSIM_INLINE void run_present_value_trials(const trial_setup& t)
{
    const price_numbers_in_use prices(t.trace, t.settings.shocks.price);
    const int years = t.settings.holding_years;
    const double rate =
        t.measure->rate == propsim_tables::measure_rate::zero ? 0.0 : t.master.discount_rate;
    double factors[YEAR_COUNT + 1];
    form_discount_factors(rate, years, factors);
    trial_block<L> first_block;
    trial_block<L> second_block;
    block_pair<L> blocks = {&first_block, &second_block};
    constexpr int step = BLOCKS_PROJECTED_TOGETHER * lane_count<L>;
    for (int first = 0; first < TRIAL_COUNT; first += step) {
        project_blocks(t, first, blocks);
        for (const trial_block<L>* block : blocks) {
            const holding_period<L>& p = block->period;
            const L values =
                present_value(p.initial_investment, p.sale_proceeds, p.cash_flows, factors, years);
            for (int l = 0; l < block->size; ++l)
                t.trial_results[block->first_trial + l] = canonical_nan(lane(values, l));
        }
    }
}

// The blocks of the rate measures, handed out in trial order to whichever
// search needs one next. They are projected two at a time; the second waits
// in a spare block until it is asked for. Blocks change hands by pointer.
template <class L>
class block_feed {
public:
    PROPSIM_INLINE explicit block_feed(const trial_setup& t) : t_(t) {}

    // Fills *block with the next block (swapping the spare in); false when
    // every trial has been handed out.
    PROPSIM_INLINE bool next(trial_block<L>*& block)
    {
        if (spare_waiting_) {
            std::swap(block, spare_);
            spare_waiting_ = false;
            return true;
        }
        if (next_trial_ == TRIAL_COUNT) return false;
        block_pair<L> pair = {block, spare_};
        project_blocks(t_, next_trial_, pair);
        next_trial_ += BLOCKS_PROJECTED_TOGETHER * block->size;
        spare_waiting_ = true;
        return true;
    }

private:
    const trial_setup& t_;
    trial_block<L> spare_storage_;
    trial_block<L>* spare_ = &spare_storage_;
    bool spare_waiting_ = false;
    int next_trial_ = 0;
};

// The rate measures: the trials of a block search side by side, one per
// lane, in step. Every round evaluates the present value at the rate each
// lane's search requests; when the block's searches have all ended, the next
// block is drawn, traced and projected. A halving needs only the side of
// zero and of TOLERANCE that the value falls on, and a widening end only
// the value's sign and which end's magnitude is the larger: every round
// takes an estimate with one division, and its bound, where the bound
// settles every halving lane; the ends keep the estimate and its bound, and
// the search marks a decision that the bound leaves open. A round whose
// halving lanes the estimate does not settle takes the exact value; a block
// with a decision left open starts its search over with exact values at the
// ends, as the search without estimates would have had them.
// The discount factors of FIRST_LOW_RATE and FIRST_HIGH_RATE, the rates of
// every search's first two rounds, formed once per call.
inline constexpr int FIRST_RATES = 2;
using first_rate_factors = const double* const[FIRST_RATES];

template <class L>
class rate_block {
public:
    static constexpr int LANES = lane_count<L>;

    PROPSIM_INLINE rate_block(const trial_setup& t, block_feed<L>& feed,
                              const first_rate_factors& first_factors)
        : t_(t), feed_(feed), years_(t.settings.holding_years), first_factors_(first_factors)
    {
        load_next_block();
    }

    rate_block(const rate_block&) = delete;
    rate_block& operator=(const rate_block&) = delete;

    PROPSIM_INLINE bool busy() const { return busy_; }

    // The values of a round, how far their exact values may lie from them
    // (0 for exact values), and whether every lane is halving or finished.
    struct round_values {
        L values;
        L error;
        bool midpoints_only;

        PROPSIM_INLINE void set(L v, L e, bool midpoints)
        {
            values = v;
            error = e;
            midpoints_only = midpoints;
        }
    };

    // Written into `out` field by field: a round's values returned whole
    // were copied through memory, the flag's byte stored just before the
    // copy loaded the vector that held it, which the processor cannot
    // forward from the store (a stall every round).
    PROPSIM_INLINE void values(round_values& out) const
    {
        if (!busy_) return;  // accept() takes nothing
        const L* cash_flows = block_->period.cash_flows;
        const L outlay = block_->period.initial_investment;
        const L sale = block_->period.sale_proceeds;
        const L rate = search_.rate();
        if (halving_only_ || !exact_ends_) {
            const L estimate = estimated_value(rate, outlay, top_group_, cash_flows, groups_);
            const bool above_zero = bound_at_unit_power(rate);
            const L error =
                above_zero ? unit_power_error_ : estimate_error_at(rate, groups_, size_);
            const margins m =
                above_zero ? margins_at_rates_above_zero_ : rate_search<L>::margins_for(error);
            const auto settled = search_.settled_by(estimate, m);
            if (halving_only_) {
                if (all_lanes(settled)) return out.set(estimate, L{}, true);
            } else if (all_lanes(settled | search_.at_an_end())) {
                return out.set(estimate, error, false);
            }
        }
        out.set(present_value_at(rate, outlay, sale, cash_flows, years_), L{}, false);
    }

    PROPSIM_INLINE void accept(const round_values& round)
    {
        if (!busy_) return;
        if (round.midpoints_only) {
            search_.accept_midpoint(round.values);
        } else {
            search_.accept(round.values, round.error);
            if (!search_.all_decided()) start_over_with_exact_ends();
            halving_only_ = search_.midpoints_only();
        }
        if (!all_lanes(search_.done())) return;
        for (int l = 0; l < LANES; ++l)
            t_.trial_results[block_->first_trial + l] = canonical_nan(lane(search_.result(), l));
        load_next_block();
    }

private:
    PROPSIM_INLINE void load_next_block()
    {
        if (!feed_.next(block_)) {
            busy_ = false;
            return;
        }
        const holding_period<L>& p = block_->period;
        size_ = undiscounted_size(p.initial_investment, p.sale_proceeds, p.cash_flows, years_);
        unit_power_error_ = estimate_error(size_, splat<L>(1.0));
        margins_at_rates_above_zero_ = rate_search<L>::margins_for(unit_power_error_);
        groups_ = form_estimate_top(p.sale_proceeds, p.cash_flows, years_, top_group_);
        // Every search's first two rates are every lane's, FIRST_LOW_RATE and
        // FIRST_HIGH_RATE, both above zero: their estimates' bound is the
        // block's at the unit power.
        exact_ends_ = false;
        search_.start_over();
        search_.accept_first_values(estimated_value(splat<L>(FIRST_LOW_RATE), p.initial_investment,
                                                    top_group_, p.cash_flows, groups_),
                                    estimated_value(splat<L>(FIRST_HIGH_RATE), p.initial_investment,
                                                    top_group_, p.cash_flows, groups_),
                                    unit_power_error_);
        if (!search_.all_decided()) start_over_with_exact_ends();
        halving_only_ = search_.midpoints_only();
    }

    // The search from its start with the exact values at its ends: the two
    // first values taken in one pass over the years from the call's factors,
    // and every later end's value exact.
    PROPSIM_INLINE void start_over_with_exact_ends()
    {
        const holding_period<L>& p = block_->period;
        L first_values[FIRST_RATES];
        present_values(p.initial_investment, p.sale_proceeds, p.cash_flows, first_factors_, years_,
                       first_values);
        exact_ends_ = true;
        search_.start_over();
        search_.accept_first_values(first_values[0], first_values[1]);
    }

    const trial_setup& t_;
    block_feed<L>& feed_;
    const int years_;
    first_rate_factors& first_factors_;
    bool busy_ = true;
    // Every lane halving or finished: so it stays until the next block, as a
    // lane leaves halving only to finish.
    bool halving_only_ = false;
    bool exact_ends_ = false;  // the search started over with exact values at its ends
    trial_block<L> storage_;
    trial_block<L>* block_ = &storage_;  // this block's, or one swapped in from the feed
    rate_search<L> search_;
    using margins = typename rate_search<L>::settle_margins;
    L size_{};              // the block's undiscounted magnitudes, for the estimates' bound
    L unit_power_error_{};  // the estimates' bound where no lane's rate is below 0
    margins margins_at_rates_above_zero_{};  // every round's where no lane's rate is below 0
    L top_group_[ESTIMATE_GROUP];            // the estimates' top group of the block's flows
    int groups_ = 0;
};

// Each round of a block waits on the one before (the next rates come from
// the values), so several blocks take turns, each one's values worked out a
// turn ahead of taking them in: the processor has several blocks' rounds in
// flight at once. Blocks of four lanes take four turns, the others three:
// the counts past which more blocks gained little (with eight lanes a fourth
// block gained nothing, with four lanes a fifth lost), each within the
// call's stack bound (bench/README.md has the measurements). Blocks are
// drawn in order whichever takes the next.
template <class L>
inline constexpr std::size_t RATE_BLOCKS_IN_TURN = lane_count<L> == 4 ? 4 : 3;

template <class L, std::size_t... I>
PROPSIM_INLINE void run_rate_blocks(const trial_setup& t, std::index_sequence<I...>)
{
    constexpr int SETS = sizeof...(I);
    constexpr int AHEAD = SETS / 2;
    double low_factors[YEAR_COUNT + 1];
    double high_factors[YEAR_COUNT + 1];
    form_discount_factors(FIRST_LOW_RATE, t.settings.holding_years, low_factors);
    form_discount_factors(FIRST_HIGH_RATE, t.settings.holding_years, high_factors);
    first_rate_factors first_factors = {low_factors, high_factors};
    block_feed<L> feed(t);
    rate_block<L> sets[SETS] = {((void)I, rate_block<L>{t, feed, first_factors})...};
    typename rate_block<L>::round_values pending[SETS];
    for (int i = 0; i < AHEAD; ++i) sets[i].values(pending[i]);
    bool busy = true;
    while (busy) {
        busy = false;
        for (int i = 0; i < SETS; ++i) {
            const int ahead = (i + AHEAD) % SETS;
            sets[ahead].values(pending[ahead]);
            sets[i].accept(pending[i]);
            busy = busy || sets[i].busy();
        }
    }
}

template <class L>
PROPSIM_INLINE void run_rate_trials(const trial_setup& t)
{
    run_rate_blocks<L>(t, std::make_index_sequence<RATE_BLOCKS_IN_TURN<L>>{});
}

// The two kinds of measure in frames of their own, so that the stack of the
// present-value loop, with its price numbers, and that of the rate searches'
// blocks are never taken together. Each source that includes this has its
// own copies (internal linkage), compiled for its own instruction set.
namespace {

template <class L>
[[gnu::noinline]] void rate_trials_in_own_frame(const trial_setup& t)
{
    run_rate_trials<L>(t);
}

template <class L>
[[gnu::noinline]] void present_value_trials_in_own_frame(const trial_setup& t)
{
    run_present_value_trials<L>(t);
}

}  // namespace

template <class L>
PROPSIM_INLINE void run_projected_trials(const trial_setup& t)
{
    if (t.measure->solves_rate()) {
        rate_trials_in_own_frame<L>(t);
    } else {
        present_value_trials_in_own_frame<L>(t);
    }
}

}  // namespace propsim

PROPSIM_LANES_END
