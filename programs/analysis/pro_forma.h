// The base-case pro forma: a scenario projected as it stands, without
// shocks, year by year, and the measures of its holding period.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "analyst_pro_forma.h"
#include "measures.h"
#include "propsim.h"
#include "scenario_file.h"

namespace propsim_tools {

struct pro_forma {
    propsim_projection projection;
    int holding_years;
    const measure_info* measure;  // the scenario's; its side (after or before tax) is valued
    double discount_rate;
    // The NPV at the discount rate and the IRR of that side, and the
    // measure's own value; none where the measure has no answer.
    const measure_info* npv_measure;
    const measure_info* irr_measure;
    std::optional<double> npv, irr, value;
    // A property description's rows, sale and metrics.
    std::optional<analyst_pro_forma> analyst;
};

// Projects the scenario through the library and values its holding period
// (the scenario's holding_years) by the simulation's own valuation (a run without shocks, whose
// every trial values exactly this projection). Throws std::runtime_error if the library refuses it.
pro_forma make_pro_forma(const scenario_input& scenario, const measure_info& measure);

// {"initial_investment": ..., "years": [{"year": 1, "effective_income": ...,
// ..., "selling_cost": ...}, ... 30], "holding_years": ..., "measure": ...,
// "discount_rate": ..., "npv": ..., "irr": ..., "value": ...}; a value that is
// not finite, or none, is null. A property description's years hold its
// rows too ("potential_rent": ..., ...), followed by "sale", "metrics" and
// "labels" (each key's words).
nlohmann::ordered_json pro_forma_document(const pro_forma& p);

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
