#include "number_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace propsim_tools {
namespace {

std::string printf_format(const char* format, double value, int precision)
{
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), format, precision, value);
    return buffer.data();
}

// Decimal places that keep ticks `spacing` apart distinct, after scaling.
int places_for(double spacing)
{
    int places = 0;
    while (places < 6 && std::fabs(spacing * std::pow(10.0, places) -
                                   std::round(spacing * std::pow(10.0, places))) > 1e-6)
        ++places;
    return places;
}

}  // namespace

std::string format_amount(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) return printf_format("%.*g", value, 6);
    std::string digits = printf_format("%.*f", std::fabs(value), 0);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return (value < 0 && digits != "0" ? "-" : "") + digits;
}

std::string format_percent(double fraction, int decimals)
{
    return printf_format("%.*f", fraction * 100.0, decimals) + "%";
}

std::string format_ratio(double value) { return printf_format("%.*f", value, 2); }

std::string format_tick(double value, double spacing, double axis_magnitude, bool is_rate)
{
    if (std::fabs(value) < spacing * 1e-9) return is_rate ? "0%" : "0";
    if (is_rate) return printf_format("%.*f", value * 100.0, places_for(spacing * 100.0)) + "%";
    struct scale {
        double factor;
        const char* suffix;
    };
    constexpr std::array<scale, 4> scales{{{1e9, "G"}, {1e6, "M"}, {1e3, "k"}, {1.0, ""}}};
    for (const scale& s : scales)
        if (std::fabs(axis_magnitude) >= s.factor || s.factor == 1.0)
            return printf_format("%.*f", value / s.factor, places_for(spacing / s.factor)) +
                   s.suffix;
    return printf_format("%.*g", value, 6);
}

std::string exact_number(double value)
{
    std::array<char, 64> buffer{};
    char* const first = buffer.data();
    char* const last = first + buffer.size();
    // Plain decimals wherever they stay short (1000000, not 1e+06).
    const double magnitude = std::fabs(value);
    const bool plain = value == 0.0 || (magnitude >= 1e-5 && magnitude < 1e15);
    const auto end = plain ? std::to_chars(first, last, value, std::chars_format::fixed).ptr
                           : std::to_chars(first, last, value).ptr;
    return std::string(first, end);
}

}  // namespace propsim_tools
