// Numbers as people write them in command-line options and query
// parameters: decimal notation only, so that "010" is ten and "0x10" is
// refused (the C library's readers would take the one as octal and the
// other as hex). One reader for the programs and the server alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace propsim_tools {

// A whole number from `lowest` to `highest` in decimal digits, with a
// leading minus where `lowest` is below 0; or why `text` is not one.
std::variant<std::int64_t, std::string> decimal_whole_number(std::string_view text,
                                                             std::int64_t lowest,
                                                             std::int64_t highest);

// A finite number in decimal notation: digits with an optional minus, point
// and fraction, and exponent ("0.1", "-2", "1e-3"); or why `text` is not one.
std::variant<double, std::string> decimal_number(std::string_view text);

}  // namespace propsim_tools
