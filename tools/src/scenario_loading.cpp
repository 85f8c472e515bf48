#include "scenario_loading.h"

#include <ostream>

#include "file_io.h"

namespace propsim_tools {

scenario_load_result load_scenario_file(const std::string& file)
{
    auto text = read_text_file(file);
    if (const auto* failure = std::get_if<read_failure>(&text)) return failure->message;
    auto parsed = parse_scenario(std::get<std::string>(text));
    if (const auto* e = std::get_if<scenario_error>(&parsed)) {
        if (e->line == 0) return file + ": " + e->message;
        return file + ":" + std::to_string(e->line) + ":" + std::to_string(e->column) + ": " +
               e->message;
    }
    return std::move(std::get<scenario_input>(parsed));
}

std::optional<scenario_input> load_scenario_reporting(const std::string& file, std::ostream& err)
{
    auto loaded = load_scenario_file(file);
    if (const auto* message = std::get_if<std::string>(&loaded)) {
        err << "propsim: " << *message << "\n";
        return std::nullopt;
    }
    return std::move(std::get<scenario_input>(loaded));
}

}  // namespace propsim_tools
