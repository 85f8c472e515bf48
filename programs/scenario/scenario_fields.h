// The fields a scenario file may hold: the library's inputs (propsim_fields.h)
// and three for people, each with where it goes in a scenario_input.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "field_table.h"
#include "scenario_file.h"

namespace propsim_tools {

struct scenario_field {
    std::string_view name;
    // The kind of value follows from the member's type: a series, a number,
    // a whole number, a text, the measure (a name or a number), or the loan
    // depreciation or property block.
    std::variant<year_series scenario_input::*, double scenario_input::*, int scenario_input::*,
                 std::string scenario_input::*, std::optional<int> scenario_input::*,
                 std::optional<loan_terms> scenario_input::*,
                 std::optional<depreciation_terms> scenario_input::*,
                 std::optional<property_terms> scenario_input::*>
        member;
    bool required;
    // The library's description of it; null for the fields for people.
    const propsim_tables::field_row* input;
    std::string_view meaning;
    // The block that, given, makes a required field of a library-level file
    // optional (it follows from the block), as the field table says it
    // ("`loan`"); empty for most.
    std::string_view follows_from = {};
};

// The library's inputs in propsim_scenario's order, then the fields for people.
std::span<const scenario_field> scenario_fields();

const scenario_field* find_scenario_field(std::string_view name);

// What a file gives for the field, for people: "series", "whole number, 1 to
// 30", "text, optional", ...
std::string field_kind_text(const scenario_field& field);

// The unit of a number or series ("amount", "rate per year", ...); empty
// for the rest.
std::string field_unit_text(const scenario_field& field);

// Every field as aligned columns for the terminal: field, kind, unit,
// shocked by, meaning.
std::string fields_text();

// Every field as a Markdown table (field, kind, unit, shocked by, meaning),
// as the README shows it.
std::string fields_markdown();

}  // namespace propsim_tools
