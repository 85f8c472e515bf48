#include "proforma_command.h"

#include <ostream>

#include "command_outputs.h"
#include "exit_status.h"
#include "json_values.h"
#include "pro_forma.h"
#include "pro_forma_document.h"
#include "pro_forma_report.h"
#include "scenario_loading.h"
#include "terminal_text.h"
#include "workbook_loader.h"

namespace propsim_tools {

int proforma_command(const proforma_options& options, std::ostream& out, std::ostream& err)
{
    if (const auto problem = single_measure_option_problem(options.measure)) {
        err << "propsim: " << terminal_text(*problem) << "\n";
        return exit_bad_input;
    }
    const std::vector<requested_output> outputs{
        {"--json", options.json_path}, {"--csv", options.csv_path}, {"--xlsx", options.xlsx_path}};
    if (!outputs_can_be_written(outputs, {options.scenario_file}, err)) return exit_bad_input;
    std::optional<scenario_input> loaded =
        load_scenario_reporting(options.scenario_file, options.warnings, err);
    if (!loaded) return exit_bad_input;
    scenario_input& scenario = *loaded;
    if (options.holding_years) scenario.holding_years = *options.holding_years;
    try {
        const pro_forma p =
            make_pro_forma(scenario, *chosen_measures(options.measure, scenario.measure).front());
        const std::vector<std::string> contents{
            options.json_path.empty() ? "" : document_text(pro_forma_document(p)),
            options.csv_path.empty() ? "" : pro_forma_csv(p),
            options.xlsx_path.empty() ? "" : workbooks().pro_forma(p)};
        return write_command_outputs(outputs, contents, pro_forma_text(p, scenario), out, err);
    } catch (const std::exception& e) {
        err << "propsim: " << terminal_text(e.what()) << "\n";
        return exit_failed;
    }
}

}  // namespace propsim_tools
