#include "simulation_run.h"

#include <stdexcept>

namespace propsim_tools {
namespace {

void append_line(void* context, const char* line, std::size_t length)
{
    static_cast<std::string*>(context)->append(line, length);
}

}  // namespace

simulation_result run_simulation(const simulation_request& request)
{
    simulation_result result;
    simulation_outputs& o = result.outputs;
    const propsim_scenario scenario =
        scenario_view(*request.scenario, request.measure, request.holding_years);
    const propsim_outputs outputs{o.trial_results.data(), o.bin_centres.data(), o.bin_shares.data(),
                                  &o.failure_flag,        o.percentiles.data(), &o.mean_result};
    const int status = request.keep_trace
                           ? propsim_simulate(&scenario, &outputs, request.seed,
                                              PROPSIM_TRACE_CALLBACK, &append_line, &result.trace)
                           : propsim_simulate(&scenario, &outputs, request.seed, PROPSIM_TRACE_NONE,
                                              nullptr, nullptr);
    if (status != PROPSIM_OK)
        throw std::runtime_error("the simulation library refused the run (error " +
                                 std::to_string(status) + ")");
    return result;
}

}  // namespace propsim_tools
