#include "report_command.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include <nlohmann/json.hpp>

#include "command_outputs.h"
#include "command_scenario.h"
#include "exit_status.h"
#include "parallel_runs.h"
#include "plausibility.h"
#include "pro_forma.h"
#include "report_html.h"
#include "scenario_run.h"
#include "sensitivity.h"
#include "sensitivity_command.h"
#include "terminal_text.h"

namespace propsim_tools {

std::string report_date(const char* source_date_epoch, std::time_t now)
{
    std::time_t when = now;
    if (source_date_epoch != nullptr) {
        long long seconds = 0;
        const char* end = source_date_epoch + std::strlen(source_date_epoch);
        const auto [rest, error] = std::from_chars(source_date_epoch, end, seconds);
        if (error == std::errc{} && rest == end && rest != source_date_epoch && seconds >= 0)
            when = static_cast<std::time_t>(seconds);
    }
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

int report_command(const report_options& options, std::ostream& out, std::ostream& err)
{
    const std::vector<requested_output> outputs{{"-o", options.output_path}};
    const std::optional<command_scenario> loaded = load_command_scenario(
        options.scenario_file, options.measure, options.warnings, outputs, err);
    if (!loaded) return exit_bad_input;
    const auto& [scenario, document, measure] = *loaded;
    try {
        const std::uint32_t seed = options.seed.value_or(propsim_clock_seed());
        std::vector<scenario_run> runs =
            runs_of_file(options.scenario_file, 0, scenario, measure->name, std::nullopt, seed);
        simulate_runs(runs, 1, false, nullptr);
        const pro_forma base_case = make_pro_forma(scenario, *measure);
        const sensitivity_options defaults;
        const sensitivity_result sensitivity =
            run_sensitivity(scenario, &document, *measure,
                            {seed, defaults.change, defaults.points, default_thread_count()});
        const std::vector<plausibility_warning> warnings = plausibility_warnings(scenario);
        const std::string html =
            report_html({scenario, document, runs.front(), base_case, sensitivity, warnings,
                         report_date(std::getenv("SOURCE_DATE_EPOCH"), std::time(nullptr))});
        return write_command_outputs(outputs, {html}, "", out, err);
    } catch (const std::exception& e) {
        err << "propsim: " << terminal_text(e.what()) << "\n";
        return exit_failed;
    }
}

}  // namespace propsim_tools
