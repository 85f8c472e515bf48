// The five outcome measures of a simulation, by number and by name.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "propsim.h"

namespace propsim_tools {

struct measure_info {
    int number;              // PROPSIM_NPV_AFTER_TAX ... PROPSIM_NET_AFTER_TAX
    std::string_view name;   // as written in scenario files and on the command line
    std::string_view title;  // as printed for people
    bool is_rate;            // an IRR, a fraction per year, rather than an amount
};

inline constexpr std::array<measure_info, 5> all_measures{{
    {PROPSIM_NPV_AFTER_TAX, "npv_after_tax", "NPV after tax", false},
    {PROPSIM_NPV_BEFORE_TAX, "npv_before_tax", "NPV before tax", false},
    {PROPSIM_IRR_AFTER_TAX, "irr_after_tax", "IRR after tax", true},
    {PROPSIM_IRR_BEFORE_TAX, "irr_before_tax", "IRR before tax", true},
    {PROPSIM_NET_AFTER_TAX, "net_after_tax", "net gain after tax", false},
}};

inline constexpr int default_measure = PROPSIM_NPV_AFTER_TAX;

// The measure of that number, or nothing outside 1 to 5.
const measure_info* find_measure(int number);

// The measure of that name or decimal number ("irr_after_tax" or "3").
const measure_info* find_measure(std::string_view name_or_number);

// "unknown measure 'x'; known: npv_after_tax, ..., net_after_tax or 1 to 5
// (did you mean irr_after_tax?)"; `also_known` names a further choice, such
// as "all" on the command line.
std::string unknown_measure_message(std::string_view given, std::string_view also_known = "");

// The value a trial is compared with for the share of poor outcomes: the
// discount rate for an IRR, zero for an amount.
double poor_outcome_threshold(const measure_info& measure, double discount_rate);

}  // namespace propsim_tools
