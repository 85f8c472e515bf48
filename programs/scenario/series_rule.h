// A thirty-year series as a scenario file writes it: thirty numbers, or a rule
// that generates them.
//
// Rules (years count from 1; "years" and "then" may follow any of them):
//   {"value": v}                   v in every year
//   {"start": s, "growth": g}      s in year 1, then each year the one before times (1 + g)
//   {"start": s, "step": d}        s in year 1, then each year the one before plus d
//   ..., "years": n, "then": t     the rule for years 1 to n, t (default 0) after them
//
// References to what the file's "loan" and "depreciation" blocks give:
//   {"loan": "payment"}            the year's total of the loan's payments; also
//   {"loan": "interest"}, {"loan": "principal"}, {"loan": "balance"} (at the year's end)
//   {"depreciation": "amount"}     the year's depreciation; "total": the running total
// and a sum of series of any of these forms:
//   {"sum": [series, series, ...]}
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "financing.h"
#include "year_series.h"

namespace propsim_tools {

// A key of a rule, and what it gives.
struct rule_key {
    std::string_view name;
    std::string_view meaning;
};

inline constexpr std::array<rule_key, 6> rule_keys{{
    {"value", "the same every year"},
    {"start", "year 1"},
    {"growth", "growth a year, a fraction (0.03)"},
    {"step", "step a year"},
    {"years", "the last year of the rule (default 30)"},
    {"then", "the value after those years (default 0)"},
}};

// A part of a block's schedule that a reference names.
template <class schedule>
struct schedule_part {
    std::string_view name;
    year_series schedule::*series;
};

inline constexpr std::array<schedule_part<loan_schedule>, 4> loan_parts{{
    {"payment", &loan_schedule::payment},
    {"interest", &loan_schedule::interest},
    {"principal", &loan_schedule::principal},
    {"balance", &loan_schedule::balance},
}};

inline constexpr std::array<schedule_part<depreciation_schedule>, 2> depreciation_parts{{
    {"amount", &depreciation_schedule::amount},
    {"total", &depreciation_schedule::total},
}};

// What references may name: the schedules of the file's blocks, where given.
struct series_sources {
    const loan_schedule* loan = nullptr;
    const depreciation_schedule* depreciation = nullptr;
    // A series of the property block: a list or a rule, never a reference.
    bool of_property = false;
};

// The series that `value` describes; throws content_error naming `path`.
// The growth of each of its rules, sums' terms included, is added to
// `growths` in the order written, when given.
year_series series_value(const nlohmann::json& value, std::string_view path,
                         const series_sources& sources = {},
                         std::vector<rule_growth>* growths = nullptr);

// The thirty years and the one after them, for what a year is valued by: the
// rule carried one year on, or a list of 31 numbers. A series of the
// property block, so no reference to a block.
using series_with_next_year = std::array<double, PROPSIM_YEAR_COUNT + 1>;
series_with_next_year series_value_with_next_year(const nlohmann::json& value,
                                                  std::string_view path,
                                                  std::vector<rule_growth>* growths = nullptr);

// `series`, or content_error naming `path`, the first year that is not a
// finite number and `what` it is ("the sum").
year_series finite_series(const year_series& series, std::string_view path, std::string_view what);

// `value`, or content_error naming `path` and `what` it is.
double finite_number(double value, std::string_view path, std::string_view what);

}  // namespace propsim_tools
