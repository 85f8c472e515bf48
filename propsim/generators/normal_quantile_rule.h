// The rule that defines the quantile table: entry k is the standard-normal
// quantile at probability (k + 1) / 1000, rounded to three decimal places.
// Shared by the program that writes the table out and by its test.
#pragma once

#include <cmath>

namespace propsim_tools {

// Standard-normal quantile at probability p, to the last bit or two: bisection
// on the distribution function, written with the complementary error function.
inline double normal_quantile(double p)
{
    double low = -10.0;
    double high = 10.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (low + high);
        if (mid == low || mid == high) break;
        if (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p) low = mid;
        else high = mid;
    }
    return 0.5 * (low + high);
}

// The table entry, as the thousandths it is rounded to.
inline long quantile_thousandths(int k)
{
    return std::lround(normal_quantile((k + 1) / 1000.0) * 1000.0);
}

// The table entry: the double nearest to the three-place decimal.
inline double quantile_entry(int k)
{
    return static_cast<double>(quantile_thousandths(k)) / 1000.0;
}

}  // namespace propsim_tools
