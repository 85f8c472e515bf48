#include "decimal_number.h"

#include <charconv>
#include <cmath>

namespace propsim_tools {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the run of digits at the start of `text`.
std::size_t digits_at(std::string_view text, std::size_t from)
{
    std::size_t end = from;
    while (end < text.size() && is_digit(text[end])) ++end;
    return end - from;
}

// Whether `text` is -?D+(.D*)?([eE][-+]?D+)? or -?.D+(...): decimal notation
// and nothing else (no hex, no "inf", no spaces, no plus sign in front).
bool is_decimal_notation(std::string_view text)
{
    std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t whole = digits_at(text, at);
    at += whole;
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = digits_at(text, at + 1);
        at += 1 + fraction;
    }
    if (whole == 0 && fraction == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        const std::size_t exponent = digits_at(text, at);
        if (exponent == 0) return false;
        at += exponent;
    }
    return at == text.size();
}

}  // namespace

std::variant<std::int64_t, std::string> decimal_whole_number(std::string_view text,
                                                             std::int64_t lowest,
                                                             std::int64_t highest)
{
    const std::string expected = "expected a whole number from " + std::to_string(lowest) + " to " +
                                 std::to_string(highest) + " in decimal digits, found '" +
                                 std::string(text) + "'";
    const bool negative = !text.empty() && text[0] == '-' && lowest < 0;
    const std::size_t digits = digits_at(text, negative ? 1 : 0);
    if (digits == 0 || (negative ? 1 : 0) + digits != text.size()) return expected;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < lowest ||
        value > highest)
        return expected;
    return value;
}

std::variant<double, std::string> decimal_number(std::string_view text)
{
    const std::string expected =
        "expected a number in decimal notation such as 0.1, found '" + std::string(text) + "'";
    if (!is_decimal_notation(text)) return expected;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return expected;
    return value;
}

}  // namespace propsim_tools
