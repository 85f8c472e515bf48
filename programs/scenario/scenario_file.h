// Scenario files: one income property's inputs as a JSON object whose fields
// are the parameter names of tester2. Reading one is a pure function of the
// text, so that it can be tested and fuzzed without any file.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "field_table.h"
#include "financing.h"
#include "property_block.h"
#include "propsim.h"
#include "year_series.h"

namespace propsim_tools {

// The program's type for each kind of field: the measure, given by name or
// number, may be absent (whoever runs the scenario then chooses).
#define PROPSIM_INPUT_TYPE_series year_series
#define PROPSIM_INPUT_TYPE_number double
#define PROPSIM_INPUT_TYPE_whole int
template <propsim_tables::field_unit U, class T>
using input_type =
    std::conditional_t<U == propsim_tables::field_unit::measure, std::optional<int>, T>;
#define PROPSIM_INPUT_MEMBER_(name, kind, unit, ...) \
    input_type<propsim_tables::field_unit::unit, PROPSIM_INPUT_TYPE_##kind> name{};

// Every input of one simulation, by the names of the library's parameters
// (the fields of propsim_fields.h), plus what a file may add for people: a
// name, a description, a currency, and the blocks the series may follow from.
// A property description has the property block, and every input that
// follows from it derived (property_rules.h).
struct scenario_input {
    std::string name;
    std::string description;
    std::string currency;  // the unit of every amount, e.g. "USD"; may be empty

    PROPSIM_SCENARIO_FIELDS(PROPSIM_INPUT_MEMBER_)

    // The loan and the depreciation as the file describes them, when it does;
    // the series above already hold what follows from them.
    std::optional<loan_terms> loan;
    std::optional<depreciation_terms> depreciation;
    // The growth of every rule the series were written with, in the order of
    // the fields and, within a sum, of its terms.
    std::vector<rule_growth> rule_growths;
    std::optional<property_terms> property;
};

// Why a text is not a scenario. Malformed JSON has a position; a fault in the
// content names the field instead and has line 0.
struct scenario_error {
    std::string message;
    int line = 0;       // from 1
    int column = 0;     // from 1, in bytes
    std::string field;  // the field at fault (the first, when several are missing); may be empty
    int year = 0;       // from 1, when one year's value of a series is at fault; else 0
};

using scenario_parse_result = std::variant<scenario_input, scenario_error>;

// Reads a scenario from JSON text (comments allowed). Never throws. With
// `document`, a scenario read without error leaves its parsed JSON there
// (for what changes the file as written, such as the search of solve), so
// that the text is parsed once.
scenario_parse_result parse_scenario(std::string_view text, nlohmann::json* document = nullptr);

// The error as the programs print it: "FILE:LINE:COLUMN: reason" with a
// position, "FILE: reason" without; with no file, "LINE:COLUMN: reason" and
// the bare reason.
std::string scenario_error_text(std::string_view file, const scenario_error& error);

// The library's view of a scenario: pointers into `input`, which must outlive it.
propsim_scenario scenario_view(const scenario_input& input, int measure, int holding_years);

}  // namespace propsim_tools
