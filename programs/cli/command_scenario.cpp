#include "command_scenario.h"

#include <ostream>

#include "command_outputs.h"
#include "terminal_text.h"

namespace propsim_tools {

std::optional<command_scenario> load_command_scenario(const std::string& file,
                                                      std::string_view measure_option,
                                                      const warning_policy& warnings,
                                                      const std::vector<requested_output>& outputs,
                                                      std::ostream& err)
{
    if (const auto problem = single_measure_option_problem(measure_option)) {
        err << "propsim: " << terminal_text(*problem) << "\n";
        return std::nullopt;
    }
    if (!outputs_can_be_written(outputs, {file}, err)) return std::nullopt;
    nlohmann::json document;
    std::optional<scenario_input> loaded = load_scenario_reporting(file, warnings, err, &document);
    if (!loaded) return std::nullopt;
    const measure_info* measure = chosen_measures(measure_option, loaded->measure).front();
    return command_scenario{std::move(*loaded), std::move(document), measure};
}

}  // namespace propsim_tools
