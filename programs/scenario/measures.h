// The outcome measures of a simulation, by number and by name: the library's
// table (propsim_fields.h), with what the programs need besides.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "field_table.h"
#include "propsim.h"

namespace propsim_tools {

using measure_info = propsim_tables::measure_row;

inline constexpr std::span<const measure_info> all_measures = propsim_tables::measures;

inline constexpr int default_measure = PROPSIM_NPV_AFTER_TAX;

// The numbers of the measures as a range for people ("1 to 5").
std::string measure_number_range();

// The measure of that number, or nothing for a number that names none.
const measure_info* find_measure(int number);

// The measure of that name or decimal number ("irr_after_tax" or "3").
const measure_info* find_measure(std::string_view name_or_number);

// "unknown measure 'x'; known: npv_after_tax, ..., net_after_tax or 1 to 5
// (did you mean irr_after_tax?)"; `also_known` names a further choice, such
// as "all" on the command line.
std::string unknown_measure_message(std::string_view given, std::string_view also_known = "");

// What is wrong with the --measure of a command that runs one measure
// ("--measure: unknown measure 'x'; ..."), or nothing when it names a
// measure or is empty (the file's own).
std::optional<std::string> single_measure_option_problem(std::string_view option);

// The measures a run asks for: all five for "all", the one named, or with
// an empty option the file's own (else the default). The option must name a
// measure or be "all" or empty.
std::vector<const measure_info*> chosen_measures(std::string_view option,
                                                 std::optional<int> file_measure);

// The value a trial is compared with for the share of poor outcomes: the
// discount rate for an IRR, zero for an amount.
double poor_outcome_threshold(const measure_info& measure, double discount_rate);

// How close a rate measure's result is to the exact rate: the library's rate
// search stops once its step (a rate per year) is below this, and the rate it
// returns lies within one step of a rate at which the present value is zero
// (docs/model.md, "Internal rate of return").
inline constexpr double rate_search_precision = 0.0001;

// A measure's value: an amount, or a rate as a percentage; "n/a" for none.
std::string format_measure_value(std::optional<double> value, const measure_info& measure);

// The line under every text that shows a rate measure's values, whose last
// digit (a hundredth of a percentage point) is the rate search's precision.
std::string rate_precision_note();

}  // namespace propsim_tools
