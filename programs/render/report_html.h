// A run of one scenario file as a single HTML document to send: the inputs
// with their units, the summary, the histogram and cumulative charts, the pro
// forma, the tornado of the sensitivity, the plausibility warnings, and the
// seed, version and date it was made with, laid out for screen and print.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "plausibility.h"
#include "pro_forma.h"
#include "scenario_run.h"
#include "sensitivity.h"

namespace propsim_tools {

struct report_parts {
    const scenario_input& scenario;
    const nlohmann::json& file;  // the scenario file as read, for its inputs as written
    const scenario_run& run;
    const pro_forma& base_case;
    const sensitivity_result& sensitivity;
    const std::vector<plausibility_warning>& warnings;
    std::string date;  // "2026-12-25"
};

// The document asks for nothing outside itself: one <style> element, the
// charts as inline SVG, no script, no link, no image. It is shown whole
// under the content security policy
//   default-src 'none'; style-src 'unsafe-inline'; img-src data:
// Every text taken from the file is escaped.
std::string report_html(const report_parts& parts);

}  // namespace propsim_tools
