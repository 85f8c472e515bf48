#include "solve_command.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "command_outputs.h"
#include "exit_status.h"
#include "json_values.h"
#include "parallel_runs.h"
#include "solve.h"
#include "solve_document.h"
#include "solve_report.h"
#include "summary_report.h"
#include "terminal_text.h"

namespace propsim_tools {

int solve_command(const solve_options& options, std::ostream& out, std::ostream& err)
{
    const measure_info* measure = nullptr;
    if (!options.measure.empty() && (measure = find_measure(options.measure)) == nullptr) {
        err << "propsim: --measure: " << terminal_text(unknown_measure_message(options.measure))
            << "\n";
        return exit_bad_input;
    }
    const auto target = parse_solve_target(options.target);
    if (const auto* problem = std::get_if<std::string>(&target)) {
        err << "propsim: --target: " << terminal_text(*problem) << "\n";
        return exit_bad_input;
    }
    nlohmann::json document;
    const std::optional<scenario_input> loaded =
        load_scenario_reporting(options.scenario_file, options.warnings, err, &document);
    if (!loaded) return exit_bad_input;
    if (measure == nullptr) measure = find_measure(loaded->measure.value_or(default_measure));
    const std::uint32_t seed = options.seed.value_or(propsim_clock_seed());
    try {
        const solve_result r =
            solve_input({&document, options.vary, std::get<solve_target>(target), measure, seed,
                         options.threads > 0 ? options.threads : default_thread_count()});
        const std::string report = options.json
                                       ? document_text(solve_document(r))
                                       : summary_heading(seed) + "\n" + solve_text(r, loaded->name);
        return write_command_outputs({}, {}, report, out, err);
    } catch (const solve_refusal& e) {
        err << "propsim: " << terminal_text(options.scenario_file) << ": "
            << terminal_text(e.what()) << "\n";
        return exit_bad_input;
    } catch (const std::exception& e) {
        err << "propsim: " << terminal_text(e.what()) << "\n";
        return exit_failed;
    }
}

}  // namespace propsim_tools
