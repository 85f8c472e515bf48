#include "init_command.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include "command_outputs.h"
#include "exit_status.h"
#include "starter_scenario.h"
#include "terminal_text.h"

namespace propsim_tools {

int init_command(const std::string& output, std::ostream& out, std::ostream& err)
{
    const std::string path = output.empty() ? "-" : output;
    std::error_code ignored;
    if (path != "-" && std::filesystem::is_regular_file(path, ignored)) {
        err << "propsim: " << terminal_text(path)
            << ": the file exists; init writes a new file only (name another, or - for standard "
               "output)\n";
        return exit_bad_input;
    }
    const std::vector<requested_output> outputs{{"FILE", path}};
    if (!outputs_can_be_written(outputs, {}, err)) return exit_bad_input;
    return write_command_outputs(outputs, {std::string(starter_scenario_text())}, "", out, err);
}

}  // namespace propsim_tools
