// The "loan" and "depreciation" blocks of a scenario file, read and written:
//   "loan": {"amount": 1680000, "rate": 0.065, "years": 25, "payments_per_year": 12}
//   "loan": {"ltv": 0.7, "rate": 0.065, "years": 25, "points": 0.015}
//   "depreciation": {"basis": 1920000, "years": 39}
// payments_per_year may be left out (12); the loan has "amount" or "ltv", a
// share of the purchase price; "points" gives the financing cost as a share
// of the amount. A depreciation block of a property description may leave
// its basis out (the building's share of what was paid).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "financing.h"

namespace propsim_tools {

// A member of a block, as a scenario file writes it.
struct block_member {
    std::string_view name;
    std::string_view meaning;
    bool required;
};

// Refuses, naming `path`, what is not an object of `members` with each
// required one present; `example` shows one.
void check_block(const nlohmann::json& value, std::string_view path,
                 std::span<const block_member> members, std::string_view example);

inline constexpr std::array<block_member, 6> loan_members{{
    {"amount", "amount borrowed (or ltv)", false},
    {"ltv", "amount borrowed as a share of purchase_price, a fraction (0.75; or amount)", false},
    {"rate", "rate per year, a fraction (0.065)", true},
    {"years", "term in years", true},
    {"payments_per_year", "payments per year (default 12)", false},
    {"points", "financing_cost as a share of the amount, a fraction (0.01; default none)", false},
}};

inline constexpr std::array<block_member, 2> depreciation_members{{
    {"basis",
     "amount written off; with a property block, (purchase_price + acquisition_cost) x (1 - "
     "property.land_share) when left out",
     false},
    {"years", "years, from year 1 (27.5: half a year at the end)", true},
}};

// Throw content_error naming `path` and the key at fault. An "ltv" is a share
// of `purchase_price`.
loan_terms loan_value(const nlohmann::json& value, std::string_view path, double purchase_price);

// The block's "points", where it has them.
std::optional<double> loan_points(const nlohmann::json& value, std::string_view path);

// A block without "basis" takes `usual_basis`; without either it is refused.
depreciation_terms depreciation_value(const nlohmann::json& value, std::string_view path,
                                      std::optional<double> usual_basis = std::nullopt);

// What loan_value and depreciation_value read back to the same terms.
nlohmann::ordered_json loan_json(const loan_terms& loan);
nlohmann::ordered_json depreciation_json(const depreciation_terms& depreciation);

}  // namespace propsim_tools
