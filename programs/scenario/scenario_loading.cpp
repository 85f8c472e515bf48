#include "scenario_loading.h"

#include <ostream>

#include "file_io.h"
#include "terminal_text.h"

namespace propsim_tools {

scenario_load_result load_scenario_file(const std::string& file, nlohmann::json* document_out)
{
    auto text = read_text_file(file);
    if (const auto* failure = std::get_if<read_failure>(&text)) return failure->message;
    const std::string& content = std::get<std::string>(text);
    auto parsed = parse_scenario(content, document_out);
    if (const auto* e = std::get_if<scenario_error>(&parsed)) return scenario_error_text(file, *e);
    checked_scenario out{std::move(std::get<scenario_input>(parsed)), {}};
    out.warnings = plausibility_warnings(out.scenario);
    return out;
}

bool report_warnings(const std::string& file, const std::vector<plausibility_warning>& warnings,
                     const warning_policy& policy, std::ostream& err)
{
    if (policy.quiet && !policy.strict) return true;
    for (const plausibility_warning& w : warnings)
        err << "propsim: " << terminal_text(file) << ": " << (policy.strict ? "" : "warning: ")
            << w.field << ": " << terminal_text(w.message) << "\n";
    return !policy.strict || warnings.empty();
}

std::optional<scenario_input> load_scenario_reporting(const std::string& file,
                                                      const warning_policy& policy,
                                                      std::ostream& err, nlohmann::json* document)
{
    auto loaded = load_scenario_file(file, document);
    if (const auto* message = std::get_if<std::string>(&loaded)) {
        err << "propsim: " << terminal_text(*message) << "\n";
        return std::nullopt;
    }
    checked_scenario& checked = std::get<checked_scenario>(loaded);
    if (!report_warnings(file, checked.warnings, policy, err)) return std::nullopt;
    return std::move(checked.scenario);
}

}  // namespace propsim_tools
