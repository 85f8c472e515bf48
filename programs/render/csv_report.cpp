#include "csv_report.h"

#include "number_format.h"

namespace propsim_tools {

std::string trial_results_csv(const simulation_outputs& outputs)
{
    std::string out = "position,result\n";
    out.reserve(outputs.trial_results.size() * 24);
    for (std::size_t i = 0; i < outputs.trial_results.size(); ++i) {
        const double r = outputs.trial_results[i];
        out +=
            std::to_string(i + 1) + "," + (r == PROPSIM_NO_SOLUTION ? "" : exact_number(r)) + "\n";
    }
    return out;
}

}  // namespace propsim_tools
