// The percentiles shown in summaries, listed once: the program's summaries
// and documents read them by name, and the Python package's copy is written
// from this list.
#pragma once

#include <array>
#include <cstddef>

namespace propsim_tools {

// As p of P(p), lowest first.
inline constexpr std::array summary_percentiles{5, 10, 25, 50, 75, 90, 95};

// Where P(p) stands in a summary's percentiles; p must be one of them (a
// constant expression otherwise fails to compile, and every caller asks
// in one).
constexpr std::size_t summary_index(int p)
{
    for (std::size_t i = 0; i < summary_percentiles.size(); ++i)
        if (summary_percentiles[i] == p) return i;
    throw "not a percentile of the summaries";
}

}  // namespace propsim_tools
