#include "expand_command.h"

#include <ostream>

#include "command_outputs.h"
#include "exit_status.h"
#include "json_report.h"
#include "scenario_loading.h"

namespace propsim_tools {

int expand_command(const std::string& file, const std::string& output, std::ostream& out,
                   std::ostream& err)
{
    const std::optional<scenario_input> loaded = load_scenario_reporting(file, {}, err);
    if (!loaded) return exit_bad_input;
    const std::vector<requested_output> outputs{{"-o", output.empty() ? "-" : output}};
    if (!outputs_can_be_written(outputs, {file}, err)) return exit_bad_input;
    return write_command_outputs(outputs, {expanded_scenario_text(*loaded)}, "", out, err);
}

}  // namespace propsim_tools
