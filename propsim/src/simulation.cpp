#include "simulation.h"

#include "cpu_features.h"
#include "trial_loop.h"

// All of this file is code over lanes (see PROPSIM_LANES_BEGIN). The compiler
// reports the change of calling convention at the end of the file, so the
// warning stays silenced to there rather than being popped.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace propsim {

namespace {

// The trials of a call whose results need no projection: a number that
// names no measure stores nothing, and a holding period outside 1 to 30 has no year to
// value, so no solution. The draws and the trace are the same.
void run_unprojected_trials(const trial_setup& t)
{
    const bool valued = t.measure != nullptr;
    for (int c = 0; c < TRIAL_COUNT; ++c) {
        draw_and_trace(t);
        if (valued) t.trial_results[c] = NO_SOLUTION;
    }
}

void run_projected_trials_in(const trial_setup& t, vector_width width)
{
    for (const lane_width& w : lane_widths)
        if ((width == vector_width::widest || width == w.width) && processor_runs(w.width))
            return w.loop(t);
    lane_widths.back().loop(t);
}

}  // namespace

bool processor_runs(vector_width width)
{
    return width_place(width) >= width_place(widest_processor_width());
}

namespace {

// Not inlined into run_trials, so that a call without trace does not carry
// the trace's working storage on its stack.
[[gnu::noinline]] void run_trials_tracing(const scenario_record& master,
                                          const simulation_settings& settings,
                                          double* trial_results, generator_state& generator,
                                          trial_trace* trace, vector_width width)
{
    const trial_setup t{master,        settings,  propsim_tables::find_measure(settings.measure),
                        trial_results, generator, trace};
    const int years = settings.holding_years;
    if (t.measure == nullptr || years < 1 || years > YEAR_COUNT) {
        run_unprojected_trials(t);
    } else {
        run_projected_trials_in(t, width);
    }
}

[[gnu::noinline]] void run_traced_trials(const scenario_record& master,
                                         const simulation_settings& settings, double* trial_results,
                                         generator_state& generator, const trace_sink& trace,
                                         vector_width width)
{
    trial_trace lines(trace, master.purchase_price);
    run_trials_tracing(master, settings, trial_results, generator, &lines, width);
    lines.finish();
}

}  // namespace

void run_trials(const scenario_record& master, const simulation_settings& settings,
                double* trial_results, generator_state& generator, const trace_sink& trace,
                vector_width width)
{
    if (trace.enabled()) {
        run_traced_trials(master, settings, trial_results, generator, trace, width);
    } else {
        run_trials_tracing(master, settings, trial_results, generator, nullptr, width);
    }
}

void run_simulation(const propsim_scenario& inputs, const outcome_buffers& out, std::uint32_t seed,
                    generator_state& generator, const trace_sink& trace, vector_width width)
{
    scenario_record master;
    build_scenario(master, inputs);
    seed_generator(generator, seed);
    run_trials(master, settings_of(inputs), out.trial_results, generator, trace, width);
    summarise_results(out, width);
}

}  // namespace propsim
