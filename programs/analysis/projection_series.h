// The series of the library's projection record by name, in its order: one
// list for the pro forma's table, JSON and CSV.
#pragma once

#include <array>
#include <string_view>

#include "propsim.h"

namespace propsim_tools {

using projection_member = double (propsim_projection::*)[PROPSIM_YEAR_COUNT];

struct projection_series {
    std::string_view name;
    projection_member member;
    bool at_sale;  // a sale at the end of the year, rather than holding through it
};

inline constexpr std::array<projection_series, 17> projection_series_list{{
    {"effective_income", &propsim_projection::effective_income, false},
    {"reserve_end", &propsim_projection::reserve_end, false},
    {"reserve_interest", &propsim_projection::reserve_interest, false},
    {"reserve_change", &propsim_projection::reserve_change, false},
    {"cash_before_reserve", &propsim_projection::cash_before_reserve, false},
    {"before_tax_cash_flow", &propsim_projection::before_tax_cash_flow, false},
    {"taxable_income", &propsim_projection::taxable_income, false},
    {"suspended_loss", &propsim_projection::suspended_loss, false},
    {"income_tax", &propsim_projection::income_tax, false},
    {"after_tax_cash_flow", &propsim_projection::after_tax_cash_flow, false},
    {"adjusted_basis", &propsim_projection::adjusted_basis, true},
    {"sale_gain", &propsim_projection::sale_gain, true},
    {"sale_tax_saving", &propsim_projection::sale_tax_saving, true},
    {"sale_tax", &propsim_projection::sale_tax, true},
    {"before_tax_proceeds", &propsim_projection::before_tax_proceeds, true},
    {"after_tax_proceeds", &propsim_projection::after_tax_proceeds, true},
    {"selling_cost", &propsim_projection::selling_cost, true},
}};

}  // namespace propsim_tools
