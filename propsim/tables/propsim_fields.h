/*
 * The inputs of one simulation, listed once. Every place that names them all
 * (the copy from the caller's struct into the library's records, the
 * programs' reader, writer and field help, the fuzz targets, the same-bits
 * driver, the Python package's struct) expands these lists, so that a new
 * field is added here and in the formulas that use it, and nowhere else.
 *
 * Each entry is X(name, kind, unit, shocked_by, need, meaning):
 *   name        the member of propsim_scenario and the parameter of tester2
 *   kind        series (PROPSIM_YEAR_COUNT doubles), number (a double) or
 *               whole (an int)
 *   unit        amount (the caller's currency), rate (a fraction per year),
 *               factor (a plain multiplier or fraction), years, measure (a
 *               measure's number) or none (read by nothing)
 *   shocked_by  the volatility that scales it in every trial: price, value,
 *               income, loss, or none
 *   need        required or optional in a scenario file
 *   meaning     what it is, for people
 *
 * The lists run in the order of propsim_scenario's members (a test checks
 * it); the three together are the whole struct.
 */
#ifndef PROPSIM_FIELDS_H
#define PROPSIM_FIELDS_H

/* The thirty-year series. */
#define PROPSIM_SERIES_FIELDS(X)                                                                \
    X(gross_income, series, amount, income, required, "yearly gross income")                    \
    X(income_loss, series, amount, loss, required,                                              \
      "yearly amount lost from gross income (vacancy, bad debt)")                               \
    X(market_value, series, amount, value, required,                                            \
      "the property's value at each year's end, its sale price if sold then")                   \
    X(deductible_expense, series, amount, none, required,                                       \
      "yearly expense deducted from the taxable amount")                                        \
    X(cash_expense, series, amount, none, required,                                             \
      "yearly expense paid out of the cash flow (operating costs and debt service)")            \
    X(capital_addition, series, amount, none, required,                                         \
      "yearly capital spending: paid out of the cash flow or the reserve, added to the basis")  \
    X(interest_deduction, series, amount, none, required,                                       \
      "yearly interest deducted from the taxable amount")                                       \
    X(depreciation_deduction, series, amount, none, required,                                   \
      "yearly depreciation deducted from the taxable amount")                                   \
    X(amortization_deduction, series, amount, none, required,                                   \
      "yearly amortisation of the financing cost, deducted; what is left of financing_cost is " \
      "deducted at a sale")                                                                     \
    X(debt_balance, series, amount, none, required,                                             \
      "debt outstanding at each year's end, repaid out of the sale proceeds")                   \
    X(basis_reduction_a, series, amount, none, required,                                        \
      "amount subtracted from the basis at a sale in that year (typically the depreciation "    \
      "taken so far); part of the recapture base")                                              \
    X(basis_reduction_b, series, amount, none, required, "a second such amount")                \
    X(sale_tax_adjustment, series, amount, none, required,                                      \
      "amount added to the tax on a sale in that year")

/* The single numbers of the property, its financing and its taxes. */
#define PROPSIM_NUMBER_FIELDS(X)                                                                   \
    X(purchase_price, number, amount, price, required, "price paid")                               \
    X(reserve_rate, number, rate, none, required, "yearly rate earned on the reserve")             \
    X(initial_reserve, number, amount, none, required,                                             \
      "reserve funded at the purchase, paid out at the sale")                                      \
    X(draw_for_shortfall, whole, factor, none, required,                                           \
      "factor on a year's cash shortfall drawn from the reserve (1: drawn, 0: not)")               \
    X(draw_for_capital, whole, factor, none, required,                                             \
      "factor on a year's capital spending drawn from the reserve")                                \
    X(taxable_floor, number, amount, none, required,                                               \
      "lowest yearly taxable amount; the loss below it is carried forward")                        \
    X(income_tax_rate, number, factor, none, required,                                             \
      "tax rate on the yearly taxable amount and on some gains")                                   \
    X(capital_gains_rate, number, factor, none, required,                                          \
      "tax rate on the gain above the recapture base")                                             \
    X(recapture_rate, number, factor, none, required, "tax rate on the recapture base")            \
    X(acquisition_cost, number, amount, none, required,                                            \
      "cost of buying; part of the investment and the basis")                                      \
    X(selling_cost_rate, number, factor, none, required,                                           \
      "selling costs as a fraction of market_value")                                               \
    X(financing_cost, number, amount, none, required, "cost of obtaining the loan")                \
    X(loan_amount, number, amount, none, required, "the loan; subtracted from the equity paid in") \
    X(discount_rate, number, rate, none, required,                                                 \
      "rate of the NPV measures, and the threshold of the IRR measures' share below")              \
    X(reserved_a, number, none, none, optional, "passed to the library, never read; default 0")    \
    X(reserved_b, number, none, none, optional, "passed to the library, never read; default 0")

/* How the scenario is run rather than what it is. */
#define PROPSIM_SETTING_FIELDS(X)                                                         \
    X(holding_years, whole, years, none, required, "the year of sale")                    \
    X(price_volatility, number, factor, none, required,                                   \
      "scale of purchase_price's shock: a trial multiplies it by 1 + volatility x a "     \
      "standard-normal draw")                                                             \
    X(value_volatility, number, factor, none, required, "scale of market_value's shock")  \
    X(income_volatility, number, factor, none, required, "scale of gross_income's shock") \
    X(loss_volatility, number, factor, none, required, "scale of income_loss's shock")    \
    X(measure, whole, measure, none, optional,                                            \
      "the measure a trial is valued by when the run names none")

/* Every member of propsim_scenario, in its order. */
#define PROPSIM_SCENARIO_FIELDS(X) \
    PROPSIM_SERIES_FIELDS(X) PROPSIM_NUMBER_FIELDS(X) PROPSIM_SETTING_FIELDS(X)

/*
 * The outcome measures, each X(number, name, title, tax, rate, unit):
 *   number  the value of tester2's `measure` (PROPSIM_NPV_AFTER_TAX ...)
 *   name    as written in scenario files and on command lines
 *   title   as printed for people
 *   tax     after_tax or before_tax: which cash flows and sale proceeds
 *   rate    the rate the flows are discounted at: the scenario's
 *           discount_rate, zero, or solved (the rate that makes them zero)
 *   unit    amount or rate (a fraction per year)
 */
#define PROPSIM_MEASURES(X)                                              \
    X(1, npv_after_tax, "NPV after tax", after_tax, scenario, amount)    \
    X(2, npv_before_tax, "NPV before tax", before_tax, scenario, amount) \
    X(3, irr_after_tax, "IRR after tax", after_tax, solved, rate)        \
    X(4, irr_before_tax, "IRR before tax", before_tax, solved, rate)     \
    X(5, net_after_tax, "net gain after tax", after_tax, zero, amount)

/*
 * The base case's series (propsim_projection), each X(name, meaning): first
 * those of a year held, then those of a sale at the year's end. The struct
 * holds them in this order with initial_investment between the two lists (a
 * static_assert in field_table.h holds the lists to it). The names are also
 * the members of the projection steps' records, which the library copies by
 * these lists.
 */
#define PROPSIM_HELD_YEAR_SERIES(X)                                                  \
    X(effective_income, "gross income less income_loss")                             \
    X(reserve_end, "reserve balance at the year's end")                              \
    X(reserve_interest, "interest on the reserve's balance at the year's start")     \
    X(reserve_change, "change of the reserve; negative: drawn into the year's cash") \
    X(cash_before_reserve, "the year's cash before the reserve")                     \
    X(before_tax_cash_flow, "cash to the investor before tax")                       \
    X(taxable_income, "taxable amount after the loss carried forward")               \
    X(suspended_loss, "loss carried out of the year (zero or negative)")             \
    X(income_tax, "tax on taxable_income")                                           \
    X(after_tax_cash_flow, "cash to the investor after tax")

#define PROPSIM_YEAR_END_SALE_SERIES(X)                                                         \
    X(adjusted_basis, "basis at a sale at the year's end, selling cost included")               \
    X(sale_gain, "gain on a sale at the year's end")                                            \
    X(sale_tax_saving, "tax saved at such a sale by the unamortised cost and the carried loss") \
    X(sale_tax, "tax on such a sale")                                                           \
    X(before_tax_proceeds, "cash from such a sale before tax")                                  \
    X(after_tax_proceeds, "cash from such a sale after tax")                                    \
    X(selling_cost, "cost of such a sale")

/* Every series of propsim_projection, in its order. */
#define PROPSIM_PROJECTION_SERIES(X) PROPSIM_HELD_YEAR_SERIES(X) PROPSIM_YEAR_END_SALE_SERIES(X)

#endif /* PROPSIM_FIELDS_H */
