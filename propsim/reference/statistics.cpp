#include "reference/statistics.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace propsim::reference {

bool sorts_before(double a, double b)
{
    const bool a_is_nan = a != a;
    const bool b_is_nan = b != b;
    if (!a_is_nan && !b_is_nan) {
        if (a < b) return true;
        if (b < a) return false;
        return std::signbit(a) && !std::signbit(b);  // -0.0 before +0.0
    }
    if (!a_is_nan) return true;  // a number before a NaN
    if (!b_is_nan) return false;
    const bool a_negative = std::signbit(a);
    const bool b_negative = std::signbit(b);
    if (a_negative != b_negative) return a_negative;
    const std::uint64_t a_bits = std::bit_cast<std::uint64_t>(a);
    const std::uint64_t b_bits = std::bit_cast<std::uint64_t>(b);
    return a_negative ? a_bits > b_bits : a_bits < b_bits;
}

}  // namespace propsim::reference
