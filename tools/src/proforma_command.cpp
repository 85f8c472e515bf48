#include "proforma_command.h"

#include <ostream>

#include "command_outputs.h"
#include "exit_status.h"
#include "pro_forma.h"
#include "scenario_loading.h"

namespace propsim_tools {

int proforma_command(const proforma_options& options, std::ostream& out, std::ostream& err)
{
    const std::vector<requested_output> outputs{{"--json", options.json_path},
                                                {"--csv", options.csv_path}};
    if (const auto problem = output_request_problem(outputs)) {
        err << "propsim: " << *problem << "\n";
        return exit_bad_input;
    }
    auto loaded = load_scenario_file(options.scenario_file);
    if (const auto* message = std::get_if<std::string>(&loaded)) {
        err << "propsim: " << *message << "\n";
        return exit_bad_input;
    }
    const scenario_input& scenario = std::get<scenario_input>(loaded);
    try {
        const pro_forma p =
            make_pro_forma(scenario, *find_measure(scenario.measure.value_or(default_measure)),
                           scenario.holding_years);
        const std::vector<std::string> contents{
            options.json_path.empty() ? "" : pro_forma_document(p).dump(2) + "\n",
            options.csv_path.empty() ? "" : pro_forma_csv(p)};
        return write_command_outputs(outputs, contents, pro_forma_text(p, scenario), out, err);
    } catch (const std::exception& e) {
        err << "propsim: " << e.what() << "\n";
        return exit_failed;
    }
}

}  // namespace propsim_tools
