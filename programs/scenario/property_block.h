// The "property" block of a scenario file: the building described as an
// analyst does, from which the program derives the library's series.
//   "property": {"rent": {"start": 264000, "growth": 0.03}, "vacancy": 0.05,
//                "operating_expenses": {"start": 96000, "growth": 0.03},
//                "exit_cap_rate": 0.065, "land_share": 0.2}
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "financing_json.h"
#include "series_rule.h"
#include "year_series.h"

namespace propsim_tools {

inline constexpr std::array<block_member, 8> property_members{{
    {"rent", "potential rent a year, every unit let: a series of amounts", true},
    {"other_income", "other income a year (parking, laundry): a series of amounts; default none",
     false},
    {"vacancy",
     "share of the potential rent lost to vacancy and bad debt: a fraction (0.05) or a series of "
     "them; default none",
     false},
    {"operating_expenses", "operating expenses a year: a series of amounts", true},
    {"capital_reserve",
     "capital spending a year, added to the basis: a series of amounts; default none", false},
    {"exit_cap_rate",
     "the rate at which each year's end is valued by the next year's net operating income, a "
     "fraction (0.065); or value",
     false},
    {"value", "the market value at each year's end: a series of amounts; or exit_cap_rate", false},
    {"land_share",
     "share of purchase_price + acquisition_cost that is land, never depreciated, 0 to 1 (0.2)",
     false},
}};

// The block as read. The analyst's series run one year past the thirty when
// the value follows the exit cap rate (year 30's value is year 31's income at
// that rate); otherwise their year 31 is 0 and never read.
struct property_terms {
    series_with_next_year rent{};
    series_with_next_year other_income{};
    series_with_next_year vacancy{};  // a share of rent
    series_with_next_year operating_expenses{};
    series_with_next_year capital_reserve{};
    std::optional<double> exit_cap_rate;
    std::optional<year_series> value;  // the market value, where given instead
    std::optional<double> land_share;
};

// Throws content_error naming `path` and the member at fault.
property_terms property_value(const nlohmann::json& value, std::string_view path,
                              std::vector<rule_growth>* growths = nullptr);

}  // namespace propsim_tools
