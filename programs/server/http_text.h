// The small text operations of HTTP's fields: names compared without case,
// values trimmed of spaces and tabs, comma-separated lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace propsim_tools {

// ASCII letters in lower case, every other byte as it is.
std::string lower_case(std::string_view text);

// Without the spaces and tabs at either end.
std::string_view trimmed(std::string_view text);

// The comma-separated elements of a field's value, trimmed, empty ones left out.
std::vector<std::string_view> list_elements(std::string_view value);

}  // namespace propsim_tools
