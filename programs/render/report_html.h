// A run of one scenario file as a single HTML document to send: the inputs
// with their units, the summary, the histogram and cumulative charts, the pro
// forma, the tornado of the sensitivity, the plausibility warnings, and the
// seed, version and date it was made with, laid out for screen and print.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "plausibility.h"
#include "pro_forma.h"
#include "scenario_run.h"
#include "sensitivity.h"

namespace propsim_tools {

// A sheet the report is laid out for in print: its name as the program's
// option takes it, its name in CSS, its width and the margin on every side.
struct paper_size {
    std::string_view name;      // "a4"
    std::string_view css_name;  // "A4", as @page's size names it
    double width_mm;
    double margin_mm;
};

inline constexpr std::array<paper_size, 2> paper_sizes{{
    {"a4", "A4", 210.0, 15.0},
    {"letter", "letter", 215.9, 15.0},
}};

inline constexpr const paper_size& default_paper = paper_sizes[0];

// The paper of that name, or null.
const paper_size* find_paper(std::string_view name);

// "expected a4 or letter, found 'A5'"
std::string unknown_paper_message(std::string_view name);

// The policy under which the report is shown whole, for its own <meta>
// element and for a server that sends it.
inline constexpr std::string_view report_content_security_policy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:";

struct report_parts {
    const scenario_input& scenario;
    const nlohmann::json& file;  // the scenario file as read, for its inputs as written
    const scenario_run& run;
    const pro_forma& base_case;
    const sensitivity_result& sensitivity;
    const std::vector<plausibility_warning>& warnings;
    std::string date;  // "2026-12-25"
    const paper_size& paper = default_paper;
};

// The document asks for nothing outside itself: one <style> element, the
// charts as inline SVG, no script, no link, no image. It is shown whole
// under report_content_security_policy. Every text taken from the file is
// escaped. In print it names its paper, and its text fills the width
// between that paper's margins.
std::string report_html(const report_parts& parts);

}  // namespace propsim_tools
