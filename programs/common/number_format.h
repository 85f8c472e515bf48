// Numbers as people read them: amounts with thousands separators, rates and
// shares as percentages, axis ticks in short form, and exact text for files.
#pragma once

#include <string>

namespace propsim_tools {

// -1234567.8 → "-1,234,568"; very large magnitudes in exponent form.
std::string format_amount(double value);

// 0.10523 → "10.52%" (`decimals` places of the percentage).
std::string format_percent(double fraction, int decimals = 2);

// 1.23456 → "1.23": a ratio such as a coverage or a multiple.
std::string format_ratio(double value);

// An axis tick, as short as the spacing of the ticks allows: "250k", "1.5M",
// "12%". Amounts on one axis share a unit (k, M, G), chosen by the largest
// magnitude on the axis.
std::string format_tick(double value, double spacing, double axis_magnitude, bool is_rate);

// The shortest text that reads back as the same double: plain decimals from
// 1e-5 up to 1e15 ("0.1", "1000000"); beyond them, plain or exponent form,
// whichever is shorter ("1e+300", but "-123456789012345667584").
std::string exact_number(double value);

}  // namespace propsim_tools
