// Reading typed values out of parsed JSON, with messages that say where and
// what was wrong. Used while reading scenario files.
#pragma once

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace propsim_tools {

// A fault in the content of a file: the message names the field, and the
// field and year are kept as data too, as the reader learns them.
struct content_error : std::runtime_error {
    using std::runtime_error::runtime_error;
    std::string field;  // the scenario's field at fault; empty until known
    int year = 0;       // from 1, when one year's value is at fault; else 0
};

// "a string (\"abc\")", "an object", "null", ...: what a value is, for messages.
std::string describe_value(const nlohmann::json& value);

// The value as a double; throws content_error "PATH: expected a number, found ..."
double number_value(const nlohmann::json& value, std::string_view path);

// The value as a whole number in [lowest, highest]; 10 and 10.0 are both 10.
int whole_number_value(const nlohmann::json& value, std::string_view path,
                       int lowest = std::numeric_limits<int>::min(),
                       int highest = std::numeric_limits<int>::max());

// A number, or null for none and for a value that is not finite (which JSON
// cannot hold).
nlohmann::ordered_json number_or_null(std::optional<double> value);

// The value with every zero in it positive. A negative zero (a change of
// nothing taken from a balance, nothing times a negative rate) is the same
// number as 0, but written "-0.0" it reads as a loss.
nlohmann::ordered_json without_negative_zeros(nlohmann::ordered_json value);

// A document as the programs write it: two-space indents and a final
// newline; text that is not valid UTF-8 (a file's name, say) has its bad
// bytes replaced by U+FFFD; no negative zero.
std::string document_text(nlohmann::ordered_json document);

// The same document on one line, as the server and the package's library
// hand it over.
std::string compact_document_text(nlohmann::ordered_json document);

// The value as a string; throws content_error otherwise.
std::string text_value(const nlohmann::json& value, std::string_view path);

}  // namespace propsim_tools
