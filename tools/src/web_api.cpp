#include "web_api.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

#include "cdf_chart.h"
#include "embedded_files.h"
#include "expand_command.h"
#include "json_report.h"
#include "overloaded.h"
#include "parallel_runs.h"
#include "plausibility.h"
#include "pro_forma.h"
#include "scenario_fields.h"
#include "scenario_loading.h"
#include "sensitivity.h"
#include "svg_chart.h"
#include "tornado_chart.h"
#include "utf8_text.h"

namespace propsim_tools {
namespace {

using nlohmann::ordered_json;

std::string_view parameter(const query_parameters& query, std::string_view name)
{
    const auto it = query.find(std::string(name));
    return it == query.end() ? std::string_view{} : std::string_view(it->second);
}

const char* const busy_message = "busy: every simulation slot and the queue are taken; try again";

struct refused {
    api_reply reply;
};

[[noreturn]] void refuse(int status, std::string_view message)
{
    throw refused{error_reply(status, message)};
}

std::uint32_t seed_parameter(std::string_view text)
{
    if (text.empty()) return propsim_clock_seed();
    std::uint64_t seed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (error != std::errc{} || end != text.data() + text.size() || seed > UINT32_MAX)
        refuse(400,
               "seed: expected a whole number 0 to 4294967295, found '" + std::string(text) + "'");
    return static_cast<std::uint32_t>(seed);
}

// The relative change of a sensitivity run, 0 to 1; 0.1 when not given.
double change_parameter(std::string_view text)
{
    if (text.empty()) return 0.1;
    double change = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), change);
    if (error != std::errc{} || end != text.data() + text.size() || !(change >= 0.0) ||
        !(change <= 1.0))
        refuse(400, "change: a relative change from 0 to 1, such as 0.1 for 10%, found '" +
                        std::string(text) + "'");
    return change;
}

// The name under which the scenario appears in the document and messages:
// any text that JSON can hold (valid UTF-8).
std::string file_parameter(std::string_view text)
{
    if (text.empty()) return "scenario.json";
    try {
        (void)ordered_json(std::string(text)).dump();
    } catch (const nlohmann::json::exception&) {
        refuse(400, "file: the name is not valid UTF-8");
    }
    return std::string(text);
}

// The field a message of the reader is about: it starts with the field's
// name ("holding_years: must be 1 to 30"), or names it ("missing field: x",
// "unknown field 'x'").
std::string field_of_message(std::string_view message)
{
    for (const std::string_view prefix : {"missing field: ", "unknown field '", "field '"}) {
        if (message.substr(0, prefix.size()) != prefix) continue;
        const std::string_view rest = message.substr(prefix.size());
        return std::string(rest.substr(0, rest.find_first_of("',;")));
    }
    const std::string_view head = message.substr(0, message.find_first_of(":.[ "));
    return find_scenario_field(head) != nullptr ? std::string(head) : std::string();
}

api_reply scenario_error_reply(const std::string& file, const scenario_error& e)
{
    ordered_json body{{"error", with_invalid_utf8_escaped(scenario_error_text(file, e))}};
    if (e.line > 0) {
        body["line"] = e.line;
        body["column"] = e.column;
    } else if (const std::string field = field_of_message(e.message); !field.empty()) {
        body["field"] = with_invalid_utf8_escaped(field);
    }
    return {400, body.dump()};
}

// The scenario of a request's body, or the reply that refuses it; the body's
// parsed JSON in `document`, when given.
scenario_input scenario_of(std::string_view body, const std::string& file,
                           nlohmann::json* document = nullptr)
{
    auto parsed = parse_scenario(body, document);
    if (const auto* e = std::get_if<scenario_error>(&parsed))
        throw refused{scenario_error_reply(file, *e)};
    return std::move(std::get<scenario_input>(parsed));
}

const embedded_file* find_example(std::string_view name)
{
    for (const embedded_file& f : example_files())
        if (f.name == std::string(name) + ".json") return &f;
    return nullptr;
}

std::string example_name(const embedded_file& f)
{
    return std::string(f.name.substr(0, f.name.rfind(".json")));
}

ordered_json example_json(const embedded_file& f)
{
    return ordered_json::parse(f.bytes, nullptr, true, true);
}

// What a form holds for the field: a series, a number, a whole number, a
// text, the measure, or the loan or depreciation block.
std::string kind_of(const scenario_field& f)
{
    return std::visit(
        overloaded{
            [](year_series scenario_input::*) { return "series"; },
            [](double scenario_input::*) { return "number"; },
            [](int scenario_input::*) { return "whole number"; },
            [](std::string scenario_input::*) { return "text"; },
            [](std::optional<int> scenario_input::*) { return "measure"; },
            [](std::optional<loan_terms> scenario_input::*) { return "loan"; },
            [](std::optional<depreciation_terms> scenario_input::*) { return "depreciation"; },
        },
        f.member);
}

}  // namespace

api_reply error_reply(int status, std::string_view message)
{
    return {status, ordered_json{{"error", with_invalid_utf8_escaped(message)}}.dump()};
}

api_reply run_reply(std::string_view body, const query_parameters& query, simulation_gate& gate)
{
    try {
        const std::string file = file_parameter(parameter(query, "file"));
        const std::string_view measure = parameter(query, "measure");
        if (!measure.empty() && measure != "all" && find_measure(measure) == nullptr)
            refuse(400, "measure: " + unknown_measure_message(measure, "all"));
        const std::uint32_t seed = seed_parameter(parameter(query, "seed"));

        nlohmann::json written;
        const scenario_input scenario = scenario_of(body, file, &written);

        std::vector<scenario_run> runs;
        for (const measure_info* m : chosen_measures(measure, scenario.measure)) {
            scenario_run run;
            run.file = file;
            run.stem = file.substr(0, file.rfind('.'));
            run.scenario = &scenario;
            run.measure = m;
            run.holding_years = scenario.holding_years;
            run.seed = seed;
            runs.push_back(std::move(run));
        }

        const auto pass = gate.enter(static_cast<unsigned>(runs.size()));
        if (!pass) refuse(503, busy_message);
        simulate_runs(runs, pass->slots(), false, nullptr);

        ordered_json document = ordered_json::parse(json_report(runs, seed));
        ordered_json histograms = ordered_json::array();
        for (const scenario_run& run : runs) histograms.push_back(histogram_svg(run));
        document["charts"] = {{"histograms", histograms}, {"cdf", cdf_svg(runs)}};
        ordered_json warnings = ordered_json::array();
        for (const plausibility_warning& w : plausibility_warnings_from_document(scenario, written))
            warnings.push_back({{"field", w.field}, {"message", w.message}});
        document["warnings"] = warnings;
        return {200, document.dump()};
    } catch (const refused& r) {
        return r.reply;
    }
}

api_reply expand_reply(std::string_view body, const query_parameters& query)
{
    try {
        const std::string file = file_parameter(parameter(query, "file"));
        return {200, expanded_scenario_text(scenario_of(body, file))};
    } catch (const refused& r) {
        return r.reply;
    }
}

api_reply proforma_reply(std::string_view body, const query_parameters& query,
                         simulation_gate& gate)
{
    try {
        const std::string file = file_parameter(parameter(query, "file"));
        const scenario_input scenario = scenario_of(body, file);
        const auto pass = gate.enter(1);
        if (!pass) refuse(503, busy_message);
        const pro_forma p = make_pro_forma(scenario, *chosen_measures("", scenario.measure).front(),
                                           scenario.holding_years);
        return {200, pro_forma_document(p).dump(2) + "\n"};
    } catch (const refused& r) {
        return r.reply;
    }
}

api_reply sensitivity_reply(std::string_view body, const query_parameters& query,
                            simulation_gate& gate)
{
    try {
        const std::string file = file_parameter(parameter(query, "file"));
        const std::string_view measure_name = parameter(query, "measure");
        if (!measure_name.empty() && find_measure(measure_name) == nullptr)
            refuse(400, "measure: " + unknown_measure_message(measure_name));
        const std::uint32_t seed = seed_parameter(parameter(query, "seed"));
        const double change = change_parameter(parameter(query, "change"));
        const scenario_input scenario = scenario_of(body, file);
        const measure_info& measure = *chosen_measures(measure_name, scenario.measure).front();

        // Its many runs take every slot, as the command takes every core.
        const auto pass = gate.enter(gate.slot_count());
        if (!pass) refuse(503, busy_message);
        const sensitivity_result r =
            run_sensitivity(scenario, measure, scenario.holding_years, seed, change, pass->slots());
        ordered_json document = sensitivity_document(r);
        document["charts"] = {{"tornado", tornado_svg(r, scenario)}};
        return {200, document.dump()};
    } catch (const refused& r) {
        return r.reply;
    }
}

api_reply examples_reply()
{
    ordered_json list = ordered_json::array();
    for (const embedded_file& f : example_files()) {
        const ordered_json scenario = example_json(f);
        list.push_back({{"name", example_name(f)},
                        {"title", scenario.value("name", "")},
                        {"description", scenario.value("description", "")}});
    }
    return {200, list.dump()};
}

api_reply example_reply(std::string_view name)
{
    const embedded_file* f = find_example(name);
    if (f == nullptr) {
        std::string known;
        for (const embedded_file& e : example_files())
            known += (known.empty() ? "" : ", ") + example_name(e);
        return error_reply(404, "no example named '" + std::string(name) + "'; known: " + known);
    }
    return {200, example_json(*f).dump(2)};
}

api_reply fields_reply()
{
    ordered_json list = ordered_json::array();
    for (const scenario_field& f : scenario_fields())
        list.push_back(
            {{"name", f.name},
             {"kind", kind_of(f)},
             {"meaning", f.meaning},
             {"unit", field_unit_text(f)},
             {"shocked_by",
              f.input == nullptr ? "" : propsim_tables::volatility_name(f.input->shocked_by)},
             {"required", f.required},
             {"kind_text", field_kind_text(f)}});
    return {200, list.dump()};
}

}  // namespace propsim_tools
