#include "simulation_run.h"

#include <stdexcept>
#include <utility>

namespace propsim_tools {
namespace {

void append_line(void* context, const char* line, std::size_t length)
{
    static_cast<std::string*>(context)->append(line, length);
}

// The lines of one call gathered into blocks for the consumer.
struct trace_blocks {
    static constexpr std::size_t BLOCK = 64 * 1024;
    const trace_consumer& consume;
    std::string pending;
    bool taken = true;  // the consumer still takes lines

    void add(std::string_view line)
    {
        if (pending.size() + line.size() > BLOCK) flush();
        if (taken) pending.append(line);
    }
    void flush()
    {
        if (taken && !pending.empty()) taken = consume(pending);
        pending.clear();
    }
};

void add_to_blocks(void* context, const char* line, std::size_t length)
{
    static_cast<trace_blocks*>(context)->add({line, length});
}

// The library's view of the buffers, which must be sized.
propsim_outputs library_outputs(simulation_outputs& o)
{
    return {.trial_results = o.trial_results.data(),
            .bin_centres = o.bin_centres.data(),
            .bin_shares = o.bin_shares.data(),
            .failure_flag = &o.failure_flag,
            .percentiles = o.percentiles.data(),
            .mean_result = &o.mean_result};
}

void check_status(int status)
{
    if (status != PROPSIM_OK)
        throw std::runtime_error("the simulation library refused the run (error " +
                                 std::to_string(status) + ")");
}

}  // namespace

void trace_simulation(const simulation_request& request, const trace_consumer& consume)
{
    constexpr int NO_MEASURE = propsim_tables::first_measure - 1;
    static_assert(propsim_tables::find_measure(NO_MEASURE) == nullptr);
    const propsim_scenario scenario =
        scenario_view(*request.scenario, NO_MEASURE, request.holding_years);
    // With no measure the library sorts and summarises these as the caller's
    // own results: scratch, never read.
    simulation_outputs scratch;
    scratch.trial_results.resize(PROPSIM_TRIAL_COUNT);
    simulation_outputs& o = scratch;
    const propsim_outputs outputs = library_outputs(o);
    trace_blocks blocks{consume, {}};
    blocks.pending.reserve(trace_blocks::BLOCK);
    check_status(propsim_simulate(&scenario, &outputs, request.seed, PROPSIM_TRACE_CALLBACK,
                                  &add_to_blocks, &blocks));
    blocks.flush();
}

simulation_result run_simulation(const simulation_request& request)
{
    return run_simulation(request, std::vector<double>(PROPSIM_TRIAL_COUNT));
}

simulation_result run_simulation(const simulation_request& request,
                                 std::vector<double> trial_results)
{
    simulation_result result;
    // Room for a call's three lines per trial (about 74 bytes together), so
    // that the buffer is made once.
    if (request.keep_trace) result.trace.reserve(std::size_t{PROPSIM_TRIAL_COUNT} * 80);
    simulation_outputs& o = result.outputs;
    o.trial_results = std::move(trial_results);
    o.trial_results.resize(PROPSIM_TRIAL_COUNT);
    const propsim_scenario scenario =
        scenario_view(*request.scenario, request.measure, request.holding_years);
    const propsim_outputs outputs = library_outputs(o);
    const int status = request.keep_trace
                           ? propsim_simulate(&scenario, &outputs, request.seed,
                                              PROPSIM_TRACE_CALLBACK, &append_line, &result.trace)
                           : propsim_simulate(&scenario, &outputs, request.seed, PROPSIM_TRACE_NONE,
                                              nullptr, nullptr);
    check_status(status);
    return result;
}

}  // namespace propsim_tools
