#include "sensitivity_command.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "command_outputs.h"
#include "command_scenario.h"
#include "exit_status.h"
#include "json_values.h"
#include "parallel_runs.h"
#include "scenario_loading.h"
#include "sensitivity.h"
#include "sensitivity_document.h"
#include "sensitivity_report.h"
#include "summary_report.h"
#include "terminal_text.h"
#include "tornado_chart.h"
#include "workbook_loader.h"

namespace propsim_tools {

int sensitivity_command(const sensitivity_options& options, std::ostream& out, std::ostream& err)
{
    if (const auto problem = change_problem(options.change)) {
        err << "propsim: --change: " << *problem << "\n";
        return exit_bad_input;
    }
    if (const auto problem = points_problem(options.points)) {
        err << "propsim: --points: " << *problem << "\n";
        return exit_bad_input;
    }
    const std::vector<requested_output> outputs{{"--json", options.json_path},
                                                {"--csv", options.csv_path},
                                                {"--svg", options.svg_path},
                                                {"--xlsx", options.xlsx_path}};
    const std::optional<command_scenario> loaded = load_command_scenario(
        options.scenario_file, options.measure, options.warnings, outputs, err);
    if (!loaded) return exit_bad_input;
    const auto& [scenario, document, measure] = *loaded;
    try {
        const std::uint32_t seed = options.seed.value_or(propsim_clock_seed());
        const sensitivity_result r =
            run_sensitivity(scenario, &document, *measure,
                            {seed, options.change, options.points,
                             options.threads > 0 ? options.threads : default_thread_count()});
        const std::vector<std::string> contents{
            options.json_path.empty() ? "" : document_text(sensitivity_document(r)),
            options.csv_path.empty() ? "" : sensitivity_csv(r),
            options.svg_path.empty() ? "" : tornado_svg(r, scenario),
            options.xlsx_path.empty() ? "" : workbooks().sensitivity(r)};
        return write_command_outputs(
            outputs, contents, summary_heading(seed) + sensitivity_text(r, scenario), out, err);
    } catch (const std::exception& e) {
        err << "propsim: " << terminal_text(e.what()) << "\n";
        return exit_failed;
    }
}

}  // namespace propsim_tools
