#include "scenario_file.h"

#include <algorithm>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "closest_name.h"
#include "financing_json.h"
#include "json_values.h"
#include "measures.h"
#include "number_format.h"
#include "overloaded.h"
#include "property_rules.h"
#include "scenario_fields.h"
#include "series_rule.h"

namespace propsim_tools {
namespace {

using nlohmann::json;

// Line and column, from 1, of the byte at 1-based index `byte`; past the end,
// the position just after the last byte.
scenario_error positioned_error(std::string message, std::string_view text, std::size_t byte)
{
    const std::size_t index = std::min(byte == 0 ? 0 : byte - 1, text.size());
    const std::string_view before = text.substr(0, index);
    const auto line = 1 + std::count(before.begin(), before.end(), '\n');
    const std::size_t line_start =
        before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    return {std::move(message),
            static_cast<int>(line),
            static_cast<int>(index - line_start + 1),
            {},
            0};
}

// nlohmann's message without its own prefix and position, which is counted
// differently ("[json.exception.parse_error.101] parse error at line 3,
// column 0: syntax error ..." becomes "syntax error ...").
std::string parse_error_reason(const json::parse_error& e)
{
    const std::string what = e.what();
    const std::size_t at = what.find("parse error");
    const std::size_t colon = at == std::string::npos ? std::string::npos : what.find(": ", at);
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

// The JSON library's message for people: without its "[json.exception...]"
// tag, and a number past the double range said as such.
std::string library_message_reason(const json::exception& e)
{
    std::string what = e.what();
    if (what.size() > 0 && what[0] == '[') {
        const std::size_t end = what.find("] ");
        if (end != std::string::npos) what.erase(0, end + 2);
    }
    const std::string overflow = "number overflow parsing ";
    if (what.compare(0, overflow.size(), overflow) == 0)
        return "a number is too large for a double: " + what.substr(overflow.size());
    return what;
}

struct duplicate_field {
    std::string name;
    std::string field;  // the scenario's field it is in, or itself at the top
};

// Parses JSON, refusing an object that names a key twice (the JSON library
// would silently keep the last one).
json parse_json(std::string_view text)
{
    std::vector<std::set<std::string>> open_objects;
    std::string top_key;
    const auto refuse_duplicates = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) open_objects.emplace_back();
        else if (event == json::parse_event_t::object_end) open_objects.pop_back();
        else if (event == json::parse_event_t::key && !open_objects.empty()) {
            const std::string key = parsed.get<std::string>();
            if (!open_objects.back().insert(key).second)
                throw duplicate_field{key, open_objects.size() == 1 ? key : top_key};
            if (open_objects.size() == 1) top_key = key;
        }
        return true;
    };
    return json::parse(text.begin(), text.end(), refuse_duplicates, true, true);
}

std::vector<std::string_view> field_names()
{
    std::vector<std::string_view> names;
    for (const scenario_field& f : scenario_fields()) names.push_back(f.name);
    return names;
}

// Whether the file's blocks give the field: every input a property
// description derives, the loan's amount, the financing cost of its points.
bool follows_from_blocks(const scenario_field& field, const json& document)
{
    if (document.contains("property")) return find_derived_input(field.name) != nullptr;
    const bool loan = document.contains("loan") && document["loan"].is_object();
    return (field.name == "loan_amount" && loan) ||
           (field.name == "financing_cost" && loan && document["loan"].contains("points"));
}

void check_field_names(const json& document)
{
    const std::vector<std::string_view> names = field_names();
    for (const auto& [key, ignored] : document.items())
        if (find_scenario_field(key) == nullptr) {
            const auto near = close_name(key, names);
            content_error e("unknown field '" + key + "'" +
                            (near ? "; did you mean '" + std::string(*near) + "'?"
                                  : " (propsim fields lists the fields)"));
            e.field = key;
            throw e;
        }
    std::vector<std::string_view> missing;
    for (const scenario_field& f : scenario_fields())
        if (f.required && !document.contains(f.name) && !follows_from_blocks(f, document))
            missing.push_back(f.name);
    if (!missing.empty()) {
        std::string message = missing.size() == 1 ? "missing field: " : "missing fields: ";
        for (std::size_t i = 0; i < missing.size(); ++i)
            message += (i == 0 ? "" : ", ") + std::string(missing[i]);
        content_error e(message);
        e.field = missing.front();
        throw e;
    }
}

bool is_series(const scenario_field& f)
{
    return std::holds_alternative<year_series scenario_input::*>(f.member);
}

bool is_block(const scenario_field& f)
{
    return f.name == "loan" || f.name == "depreciation" || f.name == "property";
}

// An input given that the file's blocks derive: refused, naming both, so
// that no fact is written twice. `field` may be a block's member
// ("depreciation.basis"): the block is then the field at fault.
content_error derived_given(std::string_view field, std::string_view from, std::string_view rule)
{
    content_error e(std::string(field) + ": given beside " + std::string(from) +
                    ", from which it follows (" + std::string(rule) + "); leave " +
                    std::string(field) + " out");
    e.field = field.substr(0, field.find('.'));
    return e;
}

void refuse_derived_given(const json& document)
{
    for (const derived_input& d : derived_inputs())
        if (document.contains(d.field)) throw derived_given(d.field, "the property block", d.rule);
}

int measure_value(const json& value)
{
    if (value.is_string()) {
        const measure_info* m = find_measure(std::string_view(value.get_ref<const std::string&>()));
        if (m == nullptr)
            throw content_error("measure: " + unknown_measure_message(value.get<std::string>()));
        return m->number;
    }
    if (value.is_number()) {
        const int number = whole_number_value(value, "measure");
        if (find_measure(number) == nullptr)
            throw content_error("measure: " + unknown_measure_message(value.dump()));
        return number;
    }
    throw content_error("measure: expected a measure name such as \"irr_after_tax\" or a number " +
                        measure_number_range() + ", found " + describe_value(value));
}

// The building's share of what was paid, for a depreciation block of a
// property description that gives no basis of its own.
std::optional<double> usual_depreciation_basis(const scenario_input& in, const json& block)
{
    if (!in.property || !in.property->land_share) return std::nullopt;
    if (block.is_object() && block.contains("basis"))
        throw derived_given("depreciation.basis", "property.land_share",
                            "(purchase_price + acquisition_cost) x (1 - land_share)");
    return finite_number(
        (in.purchase_price + in.acquisition_cost) * (1.0 - *in.property->land_share),
        "depreciation",
        "the basis, (purchase_price + acquisition_cost) x (1 - "
        "property.land_share),");
}

void read_field_value(scenario_input& out, const scenario_field& field, const json& value,
                      const series_sources& sources)
{
    const std::string_view path = field.name;
    std::visit(overloaded{
                   [&](year_series scenario_input::*m) {
                       out.*m = series_value(value, path, sources, &out.rule_growths);
                   },
                   [&](double scenario_input::*m) { out.*m = number_value(value, path); },
                   [&](int scenario_input::*m) {
                       const bool years = field.input->unit == propsim_tables::field_unit::years;
                       out.*m = years ? whole_number_value(value, path, 1, PROPSIM_YEAR_COUNT)
                                      : whole_number_value(value, path);
                   },
                   [&](std::string scenario_input::*m) { out.*m = text_value(value, path); },
                   [&](std::optional<int> scenario_input::*m) { out.*m = measure_value(value); },
                   [&](std::optional<loan_terms> scenario_input::*m) {
                       out.*m = loan_value(value, path, out.purchase_price);
                   },
                   [&](std::optional<depreciation_terms> scenario_input::*m) {
                       out.*m =
                           depreciation_value(value, path, usual_depreciation_basis(out, value));
                   },
                   [&](std::optional<property_terms> scenario_input::*m) {
                       out.*m = property_value(value, path, &out.rule_growths);
                   },
               },
               field.member);
}

// The field's value read into `out`; a fault in it is the field's.
void read_field(scenario_input& out, const scenario_field& field, const json& value,
                const series_sources& sources)
{
    try {
        read_field_value(out, field, value, sources);
    } catch (content_error& e) {
        if (e.field.empty()) e.field = field.name;
        throw;
    }
}

// The financing cost the loan's points give, where it has them.
std::optional<double> cost_of_points(const loan_terms& loan, const json& document)
{
    const std::optional<double> points = loan_points(document["loan"], "loan");
    if (!points) return std::nullopt;
    return *points * loan.amount;
}

// The loan's amount is the loan_amount of the scenario: given both ways, they
// must agree. The loan's points give the financing cost.
void take_loan_amount(scenario_input& out, const json& document)
{
    if (!out.loan) return;
    if (const std::optional<double> cost = cost_of_points(*out.loan, document)) {
        if (document.contains("financing_cost"))
            throw derived_given("financing_cost", "loan.points",
                                find_derived_input("financing_cost")->rule);
        out.financing_cost = *cost;
    }
    if (!document.contains("loan_amount")) {
        out.loan_amount = out.loan->amount;
        return;
    }
    if (out.loan_amount != out.loan->amount) {
        content_error e("loan_amount: " + exact_number(out.loan_amount) +
                        " differs from the loan's amount (loan.amount) " +
                        exact_number(out.loan->amount) +
                        "; leave loan_amount out, and it follows from the loan");
        e.field = "loan_amount";
        throw e;
    }
}

// Every input a property description derives, each by its rule, refused
// where it passes the range of a double.
void derive_from_property(scenario_input& out, const json& document)
{
    static const loan_schedule no_loan{};
    static const depreciation_schedule none{};
    if (out.loan) {
        out.loan_amount = out.loan->amount;
        out.financing_cost = cost_of_points(*out.loan, document).value_or(0.0);
    }
    const std::optional<loan_schedule> loan =
        out.loan ? std::optional(amortise(*out.loan)) : std::nullopt;
    const std::optional<depreciation_schedule> depreciation =
        out.depreciation ? std::optional(depreciate(*out.depreciation)) : std::nullopt;
    const std::optional<depreciation_schedule> amortization =
        out.loan ? std::optional(depreciate({out.financing_cost, out.loan->years})) : std::nullopt;
    const property_sources sources{*out.property,
                                   out.loan_amount,
                                   out.financing_cost,
                                   loan ? *loan : no_loan,
                                   depreciation ? *depreciation : none,
                                   amortization ? *amortization : none};
    for (const derived_input& d : derived_inputs()) {
        const auto member = find_scenario_field(d.field)->member;
        try {
            if (d.number != nullptr) {
                out.*std::get<double scenario_input::*>(member) =
                    finite_number(d.number(sources), d.field, d.rule);
                continue;
            }
            year_series series{};
            for (std::size_t i = 0; i < series.size(); ++i) series[i] = d.year(sources, i);
            out.*std::get<year_series scenario_input::*>(member) =
                finite_series(series, d.field, d.rule);
        } catch (content_error& e) {
            e.field = d.field;
            throw;
        }
    }
}

}  // namespace

scenario_parse_result parse_scenario(std::string_view text, json* document_out)
{
    // JSON text holds no NUL byte: a file with one is not text at all.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        return positioned_error("a NUL byte: a scenario file is JSON text", text, nul + 1);
    try {
        json document = parse_json(text);
        if (!document.is_object())
            return scenario_error{
                "a scenario is a JSON object of named fields, found " + describe_value(document),
                0,
                0,
                {},
                0};
        check_field_names(document);
        const bool described = document.contains("property");
        if (described) refuse_derived_given(document);
        scenario_input out;
        // The numbers first (a loan's ltv is a share of the price), then the
        // blocks in this order (the depreciation's basis may follow from the
        // property), then the series, which may refer to the blocks.
        for (const scenario_field& f : scenario_fields())
            if (document.contains(f.name) && !is_series(f) && !is_block(f))
                read_field(out, f, document[f.name], {});
        for (const char* block : {"property", "loan", "depreciation"})
            if (document.contains(block))
                read_field(out, *find_scenario_field(block), document[block], {});
        if (described) {
            derive_from_property(out, document);
        } else {
            const std::optional<loan_schedule> loan =
                out.loan ? std::optional(amortise(*out.loan)) : std::nullopt;
            const std::optional<depreciation_schedule> depreciation =
                out.depreciation ? std::optional(depreciate(*out.depreciation)) : std::nullopt;
            const series_sources sources{loan ? &*loan : nullptr,
                                         depreciation ? &*depreciation : nullptr};
            for (const scenario_field& f : scenario_fields())
                if (document.contains(f.name) && is_series(f))
                    read_field(out, f, document[f.name], sources);
            take_loan_amount(out, document);
        }
        if (document_out != nullptr) *document_out = std::move(document);
        return out;
    } catch (const json::parse_error& e) {
        return positioned_error(parse_error_reason(e), text, e.byte);
    } catch (const duplicate_field& d) {
        return scenario_error{"field '" + d.name + "' is given twice", 0, 0, d.field, 0};
    } catch (const content_error& e) {
        return scenario_error{e.what(), 0, 0, e.field, e.year};
    } catch (const json::exception& e) {
        return scenario_error{library_message_reason(e), 0, 0, {}, 0};
    }
}

std::string scenario_error_text(std::string_view file, const scenario_error& e)
{
    std::string out(file);
    if (e.line != 0) {
        if (!out.empty()) out += ":";
        out += std::to_string(e.line) + ":" + std::to_string(e.column);
    }
    return out.empty() ? e.message : out + ": " + e.message;
}

namespace {

// A field's value as propsim_scenario holds it; the measure is the caller's.
const double* library_value(const year_series& s) { return s.data(); }
double library_value(double x) { return x; }
int library_value(int x) { return x; }
int library_value(const std::optional<int>&) { return 0; }

}  // namespace

propsim_scenario scenario_view(const scenario_input& in, int measure, int holding_years)
{
#define PROPSIM_VIEW_(name, ...) .name = library_value(in.name),
    propsim_scenario out{PROPSIM_SCENARIO_FIELDS(PROPSIM_VIEW_)};
#undef PROPSIM_VIEW_
    out.holding_years = holding_years;
    out.measure = measure;
    return out;
}

}  // namespace propsim_tools
