// Scenario files: one income property's inputs as a JSON object whose fields
// are the parameter names of tester2. Reading one is a pure function of the
// text, so that it can be tested and fuzzed without any file.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "financing.h"
#include "propsim.h"
#include "year_series.h"

namespace propsim_tools {

// Every input of one simulation, by the names of the library's parameters,
// plus what a file may add for people: a name, a description, a currency.
struct scenario_input {
    std::string name;
    std::string description;
    std::string currency;  // the unit of every amount, e.g. "USD"; may be empty

    year_series gross_income{};
    year_series income_loss{};
    year_series market_value{};
    year_series deductible_expense{};
    year_series cash_expense{};
    year_series capital_addition{};
    year_series interest_deduction{};
    year_series depreciation_deduction{};
    year_series amortization_deduction{};
    year_series debt_balance{};
    year_series basis_reduction_a{};
    year_series basis_reduction_b{};
    year_series sale_tax_adjustment{};

    double purchase_price = 0.0;
    double reserve_rate = 0.0;
    double initial_reserve = 0.0;
    int draw_for_shortfall = 0;
    int draw_for_capital = 0;
    double taxable_floor = 0.0;
    double income_tax_rate = 0.0;
    double capital_gains_rate = 0.0;
    double recapture_rate = 0.0;
    double acquisition_cost = 0.0;
    double selling_cost_rate = 0.0;
    double financing_cost = 0.0;
    double loan_amount = 0.0;
    double discount_rate = 0.0;
    double reserved_a = 0.0;
    double reserved_b = 0.0;
    int holding_years = 0;
    double price_volatility = 0.0;
    double value_volatility = 0.0;
    double income_volatility = 0.0;
    double loss_volatility = 0.0;
    std::optional<int> measure;  // absent: whoever runs the scenario chooses

    // The loan and the depreciation as the file describes them, when it does;
    // the series above already hold what follows from them.
    std::optional<loan_terms> loan;
    std::optional<depreciation_terms> depreciation;
};

// Why a text is not a scenario. Malformed JSON has a position; a fault in the
// content names the field instead and has line 0.
struct scenario_error {
    std::string message;
    int line = 0;    // from 1
    int column = 0;  // from 1, in bytes
};

using scenario_parse_result = std::variant<scenario_input, scenario_error>;

// Reads a scenario from JSON text (comments allowed). Never throws.
scenario_parse_result parse_scenario(std::string_view text);

// The library's view of a scenario: pointers into `input`, which must outlive it.
propsim_scenario scenario_view(const scenario_input& input, int measure, int holding_years);

}  // namespace propsim_tools
