// The fields a scenario file may hold: each one's name, where it goes in a
// scenario_input, and whether the file must have it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "scenario_file.h"

namespace propsim_tools {

struct scenario_field {
    std::string_view name;
    // The kind of value follows from the member's type: a series, a number,
    // a whole number, a text, the measure (a name or a number), or the loan
    // or depreciation block.
    std::variant<year_series scenario_input::*, double scenario_input::*, int scenario_input::*,
                 std::string scenario_input::*, std::optional<int> scenario_input::*,
                 std::optional<loan_terms> scenario_input::*,
                 std::optional<depreciation_terms> scenario_input::*>
        member;
    bool required;
};

// In the order of tester2's parameters, then the fields for people.
std::span<const scenario_field> scenario_fields();

const scenario_field* find_scenario_field(std::string_view name);

}  // namespace propsim_tools
