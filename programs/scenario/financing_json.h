// The "loan" and "depreciation" blocks of a scenario file, read and written:
//   "loan": {"amount": 1680000, "rate": 0.065, "years": 25, "payments_per_year": 12}
//   "depreciation": {"basis": 1920000, "years": 39}
// payments_per_year may be left out (12).
#pragma once

#include <array>
#include <cstddef>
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

inline constexpr std::array<block_member, 4> loan_members{{
    {"amount", "amount borrowed", true},
    {"rate", "rate per year, a fraction (0.065)", true},
    {"years", "term in years", true},
    {"payments_per_year", "payments per year (default 12)", false},
}};

inline constexpr std::array<block_member, 2> depreciation_members{{
    {"basis", "amount written off", true},
    {"years", "years, from year 1 (27.5: half a year at the end)", true},
}};

// Throw content_error naming `path` and the key at fault.
loan_terms loan_value(const nlohmann::json& value, std::string_view path);
depreciation_terms depreciation_value(const nlohmann::json& value, std::string_view path);

// What loan_value and depreciation_value read back to the same terms.
nlohmann::ordered_json loan_json(const loan_terms& loan);
nlohmann::ordered_json depreciation_json(const depreciation_terms& depreciation);

}  // namespace propsim_tools
