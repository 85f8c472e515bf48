// A number of a scenario file named by its path, the keys joined by dots
// ("loan.rate", "property.rent.start", "gross_income.3"), for what changes
// the file as written and reads it again.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace propsim_tools {

// Why a path names no number of the document.
struct path_refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The path's keys; throws path_refusal when one is empty.
std::vector<std::string> path_keys(const std::string& path);

// The number the keys name (a list's member by its index); `Json` is json or
// const json. Throws path_refusal naming the key that is missing (with the
// closest name there) or the value that is not a number.
template <class Json>
Json& number_at(Json& document, const std::vector<std::string>& keys, const std::string& path);

}  // namespace propsim_tools
