// The pro forma of a property description in the rows an analyst reads:
// each year's income down to the cash flows, the sale, and the deal's
// metrics, every figure from the scenario's inputs and the library's own
// projection of the base case.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "propsim.h"
#include "scenario_file.h"

namespace propsim_tools {

// A quantity: its key in the documents and its words for people.
struct analyst_row {
    std::string_view key;
    std::string_view label;
};

// A row's words without the indent that sets it under another in the table.
inline std::string_view label_words(const analyst_row& row)
{
    return row.label.substr(row.label.find_first_not_of(' '));
}

inline constexpr std::array<analyst_row, 15> analyst_year_rows{{
    {"potential_rent", "potential rent"},
    {"other_income", "other income"},
    {"vacancy_loss", "vacancy loss"},
    {"effective_gross_income", "effective gross income"},
    {"operating_expenses", "operating expenses"},
    {"net_operating_income", "net operating income"},
    {"capital_reserve", "capital reserve"},
    {"debt_service", "debt service"},
    {"interest", "  interest"},
    {"principal", "  principal"},
    {"cash_flow_before_tax", "cash flow before tax"},
    {"taxable_income", "taxable income"},
    {"income_tax", "income tax"},
    {"cash_flow_after_tax", "cash flow after tax"},
    {"dscr", "debt service coverage (NOI / debt service)"},
}};

inline constexpr std::array<analyst_row, 10> analyst_sale_rows{{
    {"sale_price", "sale price"},
    {"selling_costs", "selling costs"},
    {"loan_payoff", "loan payoff"},
    {"reserve_paid_out", "reserve paid out"},
    {"before_tax_proceeds", "before-tax proceeds"},
    {"tax_on_sale", "tax on sale"},
    {"recapture_tax", "  on the recapture (depreciation taken)"},
    {"gain_tax", "  on the rest of the gain"},
    {"sale_tax_saving", "tax saved at the sale (cost not amortised and loss carried)"},
    {"after_tax_proceeds", "after-tax proceeds"},
}};

inline constexpr std::array<analyst_row, 6> analyst_metric_rows{{
    {"going_in_cap_rate", "going-in cap rate (year-one NOI / price)"},
    {"cash_on_cash", "year-one cash-on-cash (cash flow before tax / equity)"},
    {"dscr_min", "lowest debt service coverage"},
    {"equity_multiple", "equity multiple (cash received / equity)"},
    {"npv", "NPV"},
    {"irr", "IRR"},
}};

// Each figure in the order of its rows; none where it has no value (the
// coverage of a year without debt service, an IRR that does not exist).
using figure = std::optional<double>;
struct analyst_pro_forma {
    std::array<std::array<figure, analyst_year_rows.size()>, PROPSIM_YEAR_COUNT> years{};
    std::array<figure, analyst_sale_rows.size()> sale{};
    std::array<figure, analyst_metric_rows.size()> metrics{};
    bool after_tax = true;  // the side of the equity multiple, the NPV and the IRR
};

// `scenario` must be a property description; `projection` its base case,
// `npv` and `irr` its valuation on the side named by `after_tax`.
analyst_pro_forma make_analyst_pro_forma(const scenario_input& scenario,
                                         const propsim_projection& projection, bool after_tax,
                                         figure npv, figure irr);

}  // namespace propsim_tools
