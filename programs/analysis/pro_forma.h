// The base-case pro forma: a scenario projected as it stands, without
// shocks, year by year, and the measures of its holding period.
#pragma once

#include <optional>
#include <string>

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

}  // namespace propsim_tools
