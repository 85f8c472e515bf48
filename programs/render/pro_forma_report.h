// The pro forma as a table for the terminal and as CSV.
#pragma once

#include <string>
#include <string_view>

#include "pro_forma.h"

namespace propsim_tools {

// What an analyst's figure is, by its row's key: money, a rate (the cap
// rate, the cash-on-cash, the IRR) or a coverage or multiple.
enum class figure_kind { amount, rate, ratio };
figure_kind analyst_figure_kind(std::string_view key);

// An analyst's figure as people read it, by its kind; "n/a" where it has no
// value.
std::string analyst_figure_text(const figure& f, std::string_view key);

// The holding period's years as columns, the sale year marked, the measures
// below: a property description's rows, sale and metrics, or the library's
// series.
std::string pro_forma_text(const pro_forma& p, const scenario_input& scenario);

// year,initial_investment,effective_income,...: year 0 holds the initial
// investment, years 1 to 30 the series. A property description's instead
// key,label,year,value: a line per row and year up to the sale, then the
// sale's (in its year) and the metrics (no year).
std::string pro_forma_csv(const pro_forma& p);

}  // namespace propsim_tools
