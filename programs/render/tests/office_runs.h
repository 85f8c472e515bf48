// Runs of the office example as the program makes them, for the render
// layer's tests.
#pragma once

#include <string>

#include "file_io.h"
#include "measures.h"
#include "run_summary.h"
#include "scenario_file.h"
#include "scenario_run.h"
#include "simulation_run.h"

namespace propsim_tools {

inline scenario_input office_scenario()
{
    auto text = read_text_file(PROPSIM_EXAMPLES_DIR "/office-loan-reserve.json");
    return std::get<scenario_input>(parse_scenario(std::get<std::string>(text)));
}

// The scenario must outlive the run, which points to it.
inline scenario_run office_run(const scenario_input& scenario, const measure_info& measure,
                               std::size_t file_index = 0, const std::string& stem = "office")
{
    scenario_run run;
    run.file = stem + ".json";
    run.stem = stem;
    run.file_index = file_index;
    run.scenario = &scenario;
    run.measure = &measure;
    run.holding_years = 10;
    run.seed = 42;
    run.result = run_simulation({&scenario, measure.number, 10, 42, false});
    run.summary = summarise_run(run.result.outputs, measure, scenario.discount_rate);
    return run;
}

}  // namespace propsim_tools
