#include "solve_report.h"

#include "number_format.h"
#include "terminal_text.h"

namespace propsim_tools {

std::string solve_text(const solve_result& r, std::string_view scenario_name)
{
    const measure_info& m = *r.measure;
    std::string out = scenario_name.empty() ? "" : terminal_text(scenario_name) + "\n";
    out += terminal_text(r.input) + " = " + solve_value_text(r.value, r.tolerance) + ": " +
           statistic_name(r.target) + " of " + std::string(m.title) + " " +
           format_measure_value(r.achieved, m) + " (target " +
           format_measure_value(r.target.value, m) + "), seed " + std::to_string(r.seed) + "\n";
    out += "  bracket " + solve_value_text(r.bracket[0], r.tolerance) + " to " +
           solve_value_text(r.bracket[1], r.tolerance) + " (to within " +
           exact_number(r.tolerance.step) +
           (r.tolerance.is_rate    ? ", a rate"
            : r.tolerance.is_whole ? ", a whole number"
                                   : ", an amount") +
           "); " + std::to_string(r.runs) + " runs\n";
    if (m.is_rate()) out += "  " + rate_precision_note() + "\n";
    return out;
}

}  // namespace propsim_tools
