#include "expand_command.h"

#include <ostream>

#include "command_outputs.h"
#include "exit_status.h"
#include "json_report.h"
#include "number_format.h"
#include "scenario_fields.h"
#include "scenario_loading.h"

namespace propsim_tools {

namespace {

// One line of JSON with a space after each comma and colon; a number in its
// shortest exact form ("312000", not "312000.0").
std::string one_line(const nlohmann::ordered_json& value)
{
    if (value.is_number_float()) return exact_number(value.get<double>());
    std::string out;
    if (value.is_array()) {
        for (const auto& element : value) out += (out.empty() ? "" : ", ") + one_line(element);
        return "[" + out + "]";
    }
    if (value.is_object()) {
        for (const auto& [key, element] : value.items())
            out += (out.empty() ? "" : ", ") + nlohmann::ordered_json(key).dump() + ": " +
                   one_line(element);
        return "{" + out + "}";
    }
    return value.dump();
}

}  // namespace

std::string expanded_scenario_text(const scenario_input& scenario)
{
    // The texts for people first, then the inputs in the order of the fields.
    const nlohmann::ordered_json document = scenario_json(scenario);
    std::string out;
    for (const bool texts : {true, false})
        for (const auto& [key, value] : document.items())
            if (std::holds_alternative<std::string scenario_input::*>(
                    find_scenario_field(key)->member) == texts)
                out += (out.empty() ? "{\n  " : ",\n  ") + nlohmann::ordered_json(key).dump() +
                       ": " + one_line(value);
    return out + "\n}\n";
}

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
