// The series of the library's projection record by name, in its order: one
// list for the pro forma's table, JSON and CSV, expanded from the projection
// lists of propsim_fields.h.
#pragma once

#include <array>
#include <string_view>

#include "propsim.h"
#include "propsim_fields.h"

namespace propsim_tools {

using projection_member = double (propsim_projection::*)[PROPSIM_YEAR_COUNT];

struct projection_series {
    std::string_view name;
    projection_member member;
    bool at_sale;  // a sale at the end of the year, rather than holding through it
    std::string_view meaning;
};

#define PROPSIM_TOOLS_HELD_ROW_(name, meaning) \
    projection_series{#name, &propsim_projection::name, false, meaning},
#define PROPSIM_TOOLS_SALE_ROW_(name, meaning) \
    projection_series{#name, &propsim_projection::name, true, meaning},
inline constexpr std::array projection_series_list{PROPSIM_HELD_YEAR_SERIES(
    PROPSIM_TOOLS_HELD_ROW_) PROPSIM_YEAR_END_SALE_SERIES(PROPSIM_TOOLS_SALE_ROW_)};
#undef PROPSIM_TOOLS_HELD_ROW_
#undef PROPSIM_TOOLS_SALE_ROW_

}  // namespace propsim_tools
