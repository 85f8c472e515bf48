#include "starter_scenario.h"

namespace propsim_tools {
namespace {

// A character array, not a std::string: nothing runs when a library holding
// this code is loaded.
constexpr char starter[] = R"(// A property to start from: replace the figures with your own, then
//   propsim run FILE        (propsim fields lists every field)
// Amounts are in the currency below; rates and shares are fractions (0.05 is
// 5%); years count from 1. A series is one number a year for 30 years:
// {"value": v}, {"start": s, "growth": g}, {"start": s, "step": d}, any of
// them with "years": n (and "then": t after them), or a list of the numbers.
{
  "name": "Starter apartment building",
  "description": "Twenty flats bought with a 75% loan, sold after 10 years.",
  "currency": "USD",                     // the unit of every amount
  "measure": "irr_after_tax",            // what each trial is valued by
  "holding_years": 10,                   // years: the year of sale, 1 to 30

  "purchase_price": 2400000,             // amount: the price paid
  "acquisition_cost": 48000,             // amount: the cost of buying, paid with the price
  "property": {
    "rent": {"start": 264000, "growth": 0.03},             // amount a year, every unit let; growth a fraction a year
    "other_income": {"start": 3600, "growth": 0.02},       // amount a year: parking, laundry
    "vacancy": 0.05,                                       // share of the rent lost to vacancy and bad debt
    "operating_expenses": {"start": 96000, "growth": 0.03}, // amount a year: taxes, insurance, upkeep, management
    "capital_reserve": {"start": 6000, "growth": 0.03},    // amount a year of capital work, added to the basis
    "exit_cap_rate": 0.065,                                // rate: each year's value is the next year's net operating income over it
    "land_share": 0.2                                      // share of price and acquisition cost that is land, never depreciated
  },
  "loan": {
    "ltv": 0.75,                         // share of the purchase price borrowed
    "rate": 0.065,                       // rate a year
    "years": 30,                         // years: the term
    "payments_per_year": 12,             // payments a year
    "points": 0.01                       // share of the amount paid to obtain the loan
  },
  "depreciation": {"years": 27.5},       // years over which the building is written off

  "initial_reserve": 25000,              // amount: the reserve funded at the purchase
  "reserve_rate": 0.02,                  // rate a year earned on the reserve
  "draw_for_shortfall": 1,               // 1: a year's cash shortfall is drawn from the reserve; 0: not
  "draw_for_capital": 1,                 // 1: capital work is paid from the reserve; 0: not

  "income_tax_rate": 0.35,               // rate on the yearly taxable amount
  "capital_gains_rate": 0.15,            // rate on the gain above the depreciation taken
  "recapture_rate": 0.25,                // rate on the depreciation taken, at the sale
  "taxable_floor": 0,                    // amount: the lowest taxable amount a year; losses below it carry forward
  "selling_cost_rate": 0.05,             // share of the sale price paid in selling costs
  "discount_rate": 0.08,                 // rate a year: the NPV's rate, and the IRR's hurdle

  "price_volatility": 0.02,              // fraction: spread of the price paid
  "value_volatility": 0.12,              // fraction: spread of the market value
  "income_volatility": 0.06,             // fraction: spread of the rent and other income
  "loss_volatility": 0.25                // fraction: spread of the vacancy loss
}
)";

}  // namespace

std::string_view starter_scenario_text() { return {starter, sizeof starter - 1}; }

}  // namespace propsim_tools
