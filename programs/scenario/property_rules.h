// The library's inputs as they follow from a property description: each
// rule written once, in the order the library lists its inputs.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "financing.h"
#include "property_block.h"

namespace propsim_tools {

// What the rules read: the property, and the schedules of its loan, its
// depreciation and its financing cost's amortisation (each all zeros where
// the file has none).
struct property_sources {
    const property_terms& property;
    double loan_amount;
    double financing_cost;
    const loan_schedule& loan;
    const depreciation_schedule& depreciation;
    const depreciation_schedule& amortization;
};

// One library input and its rule: a series year by year (`year`, index 0
// for year 1), or a number (`number`).
struct derived_input {
    std::string_view field;
    std::string_view rule;  // for people: "property.rent + property.other_income"
    double (*year)(const property_sources&, std::size_t);
    double (*number)(const property_sources&);
};

std::span<const derived_input> derived_inputs();

const derived_input* find_derived_input(std::string_view field);

// Effective gross income less operating expenses, as the library forms its
// effective income from gross_income and income_loss.
double net_operating_income(const property_terms& property, std::size_t year);

}  // namespace propsim_tools
