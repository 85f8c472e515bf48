// The JSON document of a propsim run: every run's figures, bins and
// percentiles, and the inputs exactly as simulated.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "scenario_run.h"

namespace propsim_tools {

// The scenario as a scenario file would hold it, every series written out as
// its thirty numbers and loan_amount given, in the order of the fields; a
// property description as the library's inputs derived from it (without its
// property block, with its loan and depreciation);
// parse_scenario reads it back to the same values. What `propsim expand`
// writes.
nlohmann::ordered_json scenario_json(const scenario_input& scenario);

// The scenario as a scenario file, one field a line: scenario_json's document.
std::string expanded_scenario_text(const scenario_input& scenario);

// The figures of a summary, by the keys of a run in the report: mean,
// standard_error, percentiles, threshold, share_below_threshold,
// trials_with_result and trials_without_result.
nlohmann::ordered_json summary_json(const run_summary& summary);

// A trial without a result, and a value that is not finite, is null.
std::string json_report(std::span<const scenario_run> runs, std::uint32_t seed);

}  // namespace propsim_tools
