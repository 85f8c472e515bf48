// A fixed-rate amortising loan and straight-line depreciation, as a scenario
// file describes them once, and the yearly series that follow from each.
#pragma once

#include "year_series.h"

namespace propsim_tools {

struct loan_terms {
    double amount = 0.0;         // borrowed at the start
    double rate = 0.0;           // a fraction per year, paid as rate / payments_per_year a period
    double years = 0.0;          // the term; years x payments_per_year is a whole number
    int payments_per_year = 12;  // level payments at the end of each period
};

// The year's totals of the payment schedule, and the balance at each year's
// end: zero from the year of the last payment on.
struct loan_schedule {
    year_series payment{};
    year_series interest{};
    year_series principal{};
    year_series balance{};
};

// The level payment of one period: amount x r / (1 - (1 + r)^-n) at the
// period rate r over n periods, amount / n without interest.
double loan_period_payment(const loan_terms& loan);

// Each period's interest is the period rate on the balance at its start, in
// closed form (not by running the balance down period by period, which would
// gather rounding over a long term); the principal is the rest of the payment.
loan_schedule amortise(const loan_terms& loan);

struct depreciation_terms {
    double basis = 0.0;  // the amount written off
    double years = 0.0;  // from year 1; a fraction gives a part-year at the end
};

struct depreciation_schedule {
    year_series amount{};  // basis / years in each full year, its share in the last part-year
    year_series total{};   // running total of amount
};

depreciation_schedule depreciate(const depreciation_terms& depreciation);

}  // namespace propsim_tools
