#include "report_command.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "command_outputs.h"
#include "command_scenario.h"
#include "exit_status.h"
#include "scenario_report.h"
#include "terminal_text.h"
#include "thread_pool.h"

namespace propsim_tools {

int report_command(const report_options& options, std::ostream& out, std::ostream& err)
{
    const paper_size* paper = find_paper(options.paper);
    if (paper == nullptr) {
        err << "propsim: --paper: " << terminal_text(unknown_paper_message(options.paper)) << "\n";
        return exit_bad_input;
    }
    const std::vector<requested_output> outputs{{"-o", options.output_path}};
    const std::optional<command_scenario> loaded = load_command_scenario(
        options.scenario_file, options.measure, options.warnings, outputs, err);
    if (!loaded) return exit_bad_input;
    const auto& [scenario, document, measure] = *loaded;
    try {
        const std::string html =
            scenario_report({scenario, document, options.scenario_file, *measure,
                             options.seed.value_or(propsim_clock_seed()), default_thread_count(),
                             *paper, report_date_now()});
        return write_command_outputs(outputs, {html}, "", out, err);
    } catch (const std::exception& e) {
        err << "propsim: " << terminal_text(e.what()) << "\n";
        return exit_failed;
    }
}

}  // namespace propsim_tools
