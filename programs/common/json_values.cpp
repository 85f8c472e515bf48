#include "json_values.h"

#include <cmath>
#include <utility>

namespace propsim_tools {

std::string describe_value(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::string: return "a string (" + value.dump() + ")";
    case nlohmann::json::value_t::array:
        return "a list of " + std::to_string(value.size()) + " values";
    case nlohmann::json::value_t::object: return "an object";
    default: return "the number " + value.dump();
    }
}

double number_value(const nlohmann::json& value, std::string_view path)
{
    if (!value.is_number())
        throw content_error(std::string(path) + ": expected a number, found " +
                            describe_value(value));
    return value.get<double>();
}

int whole_number_value(const nlohmann::json& value, std::string_view path, int lowest, int highest)
{
    const double number = number_value(value, path);
    if (number != std::floor(number))
        throw content_error(std::string(path) + ": expected a whole number, found " + value.dump());
    if (!(number >= lowest && number <= highest)) {
        std::string range = lowest == std::numeric_limits<int>::min()
                                ? "a 32-bit whole number"
                                : std::to_string(lowest) + " to " + std::to_string(highest);
        throw content_error(std::string(path) + ": must be " + range + ", found " + value.dump());
    }
    return static_cast<int>(number);
}

nlohmann::ordered_json number_or_null(std::optional<double> value)
{
    if (!value || !std::isfinite(*value)) return nullptr;
    return *value;
}

nlohmann::ordered_json without_negative_zeros(nlohmann::ordered_json value)
{
    if (value.is_number_float() && value.get<double>() == 0.0) return 0.0;
    if (value.is_structured())
        for (auto& element : value) element = without_negative_zeros(std::move(element));
    return value;
}

std::string document_text(nlohmann::ordered_json document)
{
    return without_negative_zeros(std::move(document))
               .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
           "\n";
}

std::string compact_document_text(nlohmann::ordered_json document)
{
    return without_negative_zeros(std::move(document))
        .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string text_value(const nlohmann::json& value, std::string_view path)
{
    if (!value.is_string())
        throw content_error(std::string(path) + ": expected a string, found " +
                            describe_value(value));
    return value.get<std::string>();
}

}  // namespace propsim_tools
