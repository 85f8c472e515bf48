#include "scenario_fields.h"

#include <array>

#include "measures.h"
#include "text_table.h"

namespace propsim_tools {
namespace {

using s = scenario_input;
using propsim_tables::field_need;
using propsim_tables::field_row;
using propsim_tables::field_unit;

constexpr const field_row* input_row(std::string_view name)
{
    for (const field_row& r : propsim_tables::scenario_fields)
        if (r.name == name) return &r;
    return nullptr;
}

// The blocks that give an input at library level; a property description
// derives every series and these two besides (its block's meaning says so).
constexpr std::string_view blocks_standing_in(std::string_view name)
{
    if (name == "loan_amount") return "`loan`";
    if (name == "financing_cost") return "`loan.points`";
    return "";
}

#define PROPSIM_FIELD_ENTRY_(name, kind, unit, shocked_by, need, meaning) \
    {#name,                                                               \
     &s::name,                                                            \
     field_need::need == field_need::required,                            \
     input_row(#name),                                                    \
     meaning,                                                             \
     blocks_standing_in(#name)},

const std::array<scenario_field, propsim_tables::scenario_fields.size() + 6> fields{{
    PROPSIM_SCENARIO_FIELDS(PROPSIM_FIELD_ENTRY_)  // the library's inputs, then those for people
    {"name", &s::name, false, nullptr, "for people: heads the summary and the chart"},
    {"description", &s::description, false, nullptr, "for people"},
    {"currency", &s::currency, false, nullptr,
     "the unit of every amount, shown on the chart's axis"},
    {"loan", &s::loan, false, nullptr,
     "the loan's terms; debt_balance and interest_deduction may follow from it, and "
     "loan_amount is then its amount"},
    {"depreciation", &s::depreciation, false, nullptr,
     "the depreciation's terms; depreciation_deduction may follow from it"},
    {"property", &s::property, false, nullptr,
     "the property as an analyst describes it (rent, vacancy, expenses, value); every series, "
     "loan_amount and financing_cost then follow from it, the loan and the depreciation"},
}};

#undef PROPSIM_FIELD_ENTRY_

}  // namespace

std::span<const scenario_field> scenario_fields() { return fields; }

const scenario_field* find_scenario_field(std::string_view name)
{
    for (const scenario_field& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

std::string field_kind_text(const scenario_field& f)
{
    std::string kind;
    if (std::holds_alternative<std::string scenario_input::*>(f.member)) {
        kind = "text";
    } else if (f.input == nullptr) {
        kind = "block";
    } else if (f.input->unit == field_unit::measure) {
        kind = "name or " + measure_number_range();
    } else {
        kind = propsim_tables::kind_name(f.input->kind);
        if (f.input->unit == field_unit::years)
            kind += ", 1 to " + std::to_string(PROPSIM_YEAR_COUNT);
    }
    if (!f.follows_from.empty()) return kind + ", optional with " + std::string(f.follows_from);
    return f.required ? kind : kind + ", optional";
}

std::string field_unit_text(const scenario_field& f)
{
    if (f.input == nullptr || f.input->unit == field_unit::none ||
        f.input->unit == field_unit::measure)
        return "";
    return std::string(propsim_tables::unit_name(f.input->unit));
}

std::string fields_text()
{
    std::vector<table_row> rows{{"field", "kind", "unit", "shocked by", "meaning"}};
    for (const scenario_field& f : fields) {
        std::string unit, shocked_by;
        if (f.input != nullptr) {
            unit = field_unit_text(f);
            shocked_by = propsim_tables::volatility_name(f.input->shocked_by);
        }
        rows.push_back(
            {std::string(f.name), field_kind_text(f), unit, shocked_by, std::string(f.meaning)});
    }
    return render_table(rows, "", 5);
}

std::string fields_markdown()
{
    std::string out =
        "| field | kind | unit | shocked by | meaning |\n| --- | --- | --- | --- | --- |\n";
    const auto code = [](std::string_view name) {
        return name.empty() ? std::string() : "`" + std::string(name) + "`";
    };
    for (const scenario_field& f : fields) {
        std::string unit, shocked_by;
        if (f.input != nullptr) {
            unit = field_unit_text(f);
            shocked_by = code(propsim_tables::volatility_name(f.input->shocked_by));
        }
        for (const std::string& cell :
             {code(f.name), field_kind_text(f), unit, shocked_by, std::string(f.meaning)})
            out.append("| ").append(cell).append(" ");
        out += "|\n";
    }
    return out;
}

}  // namespace propsim_tools
