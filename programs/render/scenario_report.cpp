#include "scenario_report.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "parallel_runs.h"
#include "plausibility.h"
#include "pro_forma.h"
#include "scenario_run.h"
#include "sensitivity.h"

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

std::string report_date_now()
{
    return report_date(std::getenv("SOURCE_DATE_EPOCH"), std::time(nullptr));
}

std::string scenario_report(const report_request& request)
{
    const scenario_input& scenario = request.scenario;
    const measure_info& measure = request.measure;
    std::vector<scenario_run> runs =
        runs_of_file(request.file_name, 0, scenario, measure.name, std::nullopt, request.seed);
    simulate_runs(runs, 1, false, nullptr);
    const pro_forma base_case = make_pro_forma(scenario, measure);
    const sensitivity_result sensitivity =
        run_sensitivity(scenario, &request.file, measure,
                        {request.seed, default_change, default_points, request.threads});
    const std::vector<plausibility_warning> warnings = plausibility_warnings(scenario);
    return report_html({scenario, request.file, runs.front(), base_case, sensitivity, warnings,
                        request.date, request.paper});
}

}  // namespace propsim_tools
