// The field and measure lists of propsim_fields.h as constant tables, for
// code that goes through them in a loop rather than by name.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "propsim.h"
#include "propsim_fields.h"

namespace propsim_tables {

enum class field_kind { series, number, whole };
enum class field_unit { amount, rate, factor, years, measure, none };
enum class shock_source { none, price, value, income, loss };
enum class field_need { required, optional };
// Which record of the library a field goes to.
enum class field_role { series, number, setting };

struct field_row {
    std::string_view name;
    field_kind kind;
    field_unit unit;
    shock_source shocked_by;
    field_need need;
    field_role role;
    std::string_view meaning;
};

#define PROPSIM_TABLE_ROW_(role_, name, kind, unit, shocked_by, need, meaning) \
    field_row{#name,                                                           \
              field_kind::kind,                                                \
              field_unit::unit,                                                \
              shock_source::shocked_by,                                        \
              field_need::need,                                                \
              field_role::role_,                                               \
              meaning},
#define PROPSIM_TABLE_SERIES_ROW_(...) PROPSIM_TABLE_ROW_(series, __VA_ARGS__)
#define PROPSIM_TABLE_NUMBER_ROW_(...) PROPSIM_TABLE_ROW_(number, __VA_ARGS__)
#define PROPSIM_TABLE_SETTING_ROW_(...) PROPSIM_TABLE_ROW_(setting, __VA_ARGS__)

// Every member of propsim_scenario, in its order.
inline constexpr std::array scenario_fields{
    PROPSIM_SERIES_FIELDS(PROPSIM_TABLE_SERIES_ROW_)    // the series
    PROPSIM_NUMBER_FIELDS(PROPSIM_TABLE_NUMBER_ROW_)    // the record's numbers
    PROPSIM_SETTING_FIELDS(PROPSIM_TABLE_SETTING_ROW_)  // how it is run
};

#undef PROPSIM_TABLE_ROW_
#undef PROPSIM_TABLE_SERIES_ROW_
#undef PROPSIM_TABLE_NUMBER_ROW_
#undef PROPSIM_TABLE_SETTING_ROW_

constexpr std::string_view kind_name(field_kind k)
{
    switch (k) {
    case field_kind::series: return "series";
    case field_kind::number: return "number";
    case field_kind::whole: return "whole number";
    }
    return "";
}

constexpr std::string_view unit_name(field_unit u)
{
    switch (u) {
    case field_unit::amount: return "amount";
    case field_unit::rate: return "rate per year";
    case field_unit::factor: return "factor";
    case field_unit::years: return "years";
    case field_unit::measure: return "measure";
    case field_unit::none: return "none";
    }
    return "";
}

// The field whose value scales a shocked field: "income_volatility" for
// shock_source::income; empty for none.
constexpr std::string_view volatility_name(shock_source s)
{
    switch (s) {
    case shock_source::none: return "";
    case shock_source::price: return "price_volatility";
    case shock_source::value: return "value_volatility";
    case shock_source::income: return "income_volatility";
    case shock_source::loss: return "loss_volatility";
    }
    return "";
}

enum class measure_tax { after_tax, before_tax };
// The rate a measure discounts at: the scenario's discount_rate, zero, or
// the rate it solves for (an internal rate of return).
enum class measure_rate { scenario, zero, solved };

struct measure_row {
    int number;
    std::string_view name;
    std::string_view title;
    measure_tax tax;
    measure_rate rate;
    field_unit unit;  // amount, or rate for a solved rate

    constexpr bool after_tax() const { return tax == measure_tax::after_tax; }
    constexpr bool solves_rate() const { return rate == measure_rate::solved; }
    constexpr bool is_rate() const { return unit == field_unit::rate; }
};

#define PROPSIM_TABLE_MEASURE_ROW_(number, name, title, tax, rate, unit) \
    measure_row{number, #name, title, measure_tax::tax, measure_rate::rate, field_unit::unit},
inline constexpr std::array measures{PROPSIM_MEASURES(PROPSIM_TABLE_MEASURE_ROW_)};
#undef PROPSIM_TABLE_MEASURE_ROW_

inline constexpr int first_measure = measures.front().number;
inline constexpr int last_measure = measures.back().number;

// The measure of that number, or null when there is none.
constexpr const measure_row* find_measure(int number)
{
    for (const measure_row& m : measures)
        if (m.number == number) return &m;
    return nullptr;
}

// The numbers run from first_measure to last_measure without a gap, as the
// header's constants do.
constexpr bool measures_are_numbered_in_order()
{
    for (std::size_t i = 0; i < measures.size(); ++i)
        if (measures[i].number != first_measure + static_cast<int>(i)) return false;
    return true;
}
static_assert(measures_are_numbered_in_order());
static_assert(first_measure == PROPSIM_NPV_AFTER_TAX && last_measure == PROPSIM_NET_AFTER_TAX);

// The lists name every member of propsim_scenario in its order, none left
// out: each member starts where the one before ends (after its alignment),
// and the last one ends the struct.
struct member_place {
    std::size_t offset, size, alignment;
};
#define PROPSIM_TABLE_PLACE_(name, ...)                                            \
    member_place{offsetof(propsim_scenario, name), sizeof(propsim_scenario::name), \
                 alignof(decltype(propsim_scenario::name))},
inline constexpr std::array scenario_member_places{PROPSIM_SCENARIO_FIELDS(PROPSIM_TABLE_PLACE_)};
#undef PROPSIM_TABLE_PLACE_

constexpr std::size_t aligned(std::size_t at, std::size_t alignment)
{
    return (at + alignment - 1) / alignment * alignment;
}

constexpr bool lists_match_scenario_struct()
{
    std::size_t end = 0;
    for (const member_place& m : scenario_member_places) {
        if (m.offset != aligned(end, m.alignment)) return false;
        end = m.offset + m.size;
    }
    return sizeof(propsim_scenario) == aligned(end, alignof(propsim_scenario));
}
static_assert(lists_match_scenario_struct(),
              "propsim_fields.h lists propsim_scenario's members in their order");

// The lists name every member of propsim_projection in its order, none left
// out: each series starts where the member before it ends, initial_investment
// sits between the two lists, and the last series ends the struct.
namespace projection_layout {
inline constexpr std::size_t series_size = sizeof(double[PROPSIM_YEAR_COUNT]);
#define PROPSIM_TABLE_OFFSET_(name, meaning) offsetof(propsim_projection, name),
inline constexpr std::array held_offsets{PROPSIM_HELD_YEAR_SERIES(PROPSIM_TABLE_OFFSET_)};
inline constexpr std::array sale_offsets{PROPSIM_YEAR_END_SALE_SERIES(PROPSIM_TABLE_OFFSET_)};
#undef PROPSIM_TABLE_OFFSET_

template <std::size_t n>
constexpr bool back_to_back(const std::array<std::size_t, n>& offsets, std::size_t start)
{
    for (std::size_t i = 0; i < n; ++i)
        if (offsets[i] != start + i * series_size) return false;
    return true;
}

inline constexpr std::size_t held_end = held_offsets.size() * series_size;
inline constexpr std::size_t sale_start =
    offsetof(propsim_projection, initial_investment) + sizeof(double);
static_assert(back_to_back(held_offsets, 0) &&
                  offsetof(propsim_projection, initial_investment) == held_end &&
                  back_to_back(sale_offsets, sale_start) &&
                  sizeof(propsim_projection) == sale_start + sale_offsets.size() * series_size,
              "propsim_fields.h lists propsim_projection's series in their order");
}  // namespace projection_layout

}  // namespace propsim_tables
