#include "web_api.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "cdf_chart.h"
#include "decimal_number.h"
#include "embedded_files.h"
#include "financing_json.h"
#include "json_report.h"
#include "json_values.h"
#include "overloaded.h"
#include "parallel_runs.h"
#include "plausibility.h"
#include "pro_forma.h"
#include "pro_forma_document.h"
#include "property_block.h"
#include "report_workbooks.h"
#include "scenario_fields.h"
#include "scenario_loading.h"
#include "scenario_report.h"
#include "scenario_run.h"
#include "sensitivity.h"
#include "sensitivity_document.h"
#include "series_rule.h"
#include "solve.h"
#include "solve_document.h"
#include "starter_scenario.h"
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
    auto seed = decimal_whole_number(text, 0, UINT32_MAX);
    if (const auto* problem = std::get_if<std::string>(&seed)) refuse(400, "seed: " + *problem);
    return static_cast<std::uint32_t>(std::get<std::int64_t>(seed));
}

// The one measure a request names (a name or 1 to 5), or empty for the
// scenario's own.
std::string_view single_measure_parameter(const query_parameters& query)
{
    const std::string_view name = parameter(query, "measure");
    if (!name.empty() && find_measure(name) == nullptr)
        refuse(400, "measure: " + unknown_measure_message(name));
    return name;
}

// A decimal parameter, `usual` when not given; `check` says why a value is
// refused.
double decimal_parameter(std::string_view name, std::string_view text, double usual,
                         std::optional<std::string> (*check)(double))
{
    if (text.empty()) return usual;
    auto number = decimal_number(text);
    const std::string at = std::string(name) + ": ";
    if (const auto* problem = std::get_if<std::string>(&number)) refuse(400, at + *problem);
    if (const auto problem = check(std::get<double>(number)))
        refuse(400, at + *problem + ", found '" + std::string(text) + "'");
    return std::get<double>(number);
}

// The width in CSS pixels the reply's charts are drawn for.
double chart_width_parameter(const query_parameters& query)
{
    return decimal_parameter("width", parameter(query, "width"), default_chart_width,
                             chart_width_problem);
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

api_reply scenario_error_reply(const std::string& file, const scenario_error& e)
{
    ordered_json body{{"error", with_invalid_utf8_escaped(scenario_error_text(file, e))}};
    if (e.line > 0) {
        body["line"] = e.line;
        body["column"] = e.column;
    }
    if (!e.field.empty()) body["field"] = with_invalid_utf8_escaped(e.field);
    if (e.year > 0) body["year"] = e.year;
    return {400, body.dump()};
}

// The scenario of a request's body, or the reply that refuses it.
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

// A scenario file's JSON, its comments left out.
ordered_json file_json(std::string_view text)
{
    return ordered_json::parse(text, nullptr, true, true);
}

ordered_json example_json(const embedded_file& f) { return file_json(f.bytes); }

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
            [](std::optional<property_terms> scenario_input::*) { return "property"; },
        },
        f.member);
}

}  // namespace

api_reply error_reply(int status, std::string_view message)
{
    return {status, ordered_json{{"error", with_invalid_utf8_escaped(message)}}.dump()};
}

namespace {

// The parameters of a run: those of /api/run and of its workbook.
struct run_query {
    std::string file;
    std::string_view measure;  // a name, a number, "all" or empty
    std::uint32_t seed;
};

run_query run_query_of(const query_parameters& query)
{
    const std::string file = file_parameter(parameter(query, "file"));
    const std::string_view measure = parameter(query, "measure");
    if (!measure.empty() && measure != "all" && find_measure(measure) == nullptr)
        refuse(400, "measure: " + unknown_measure_message(measure, "all"));
    return {file, measure, seed_parameter(parameter(query, "seed"))};
}

// The scenario's runs, each simulated, their trial results kept.
std::vector<scenario_run> simulated_runs(const scenario_input& scenario, const run_query& q,
                                         simulation_gate& gate)
{
    std::vector<scenario_run> runs =
        runs_of_file(q.file, 0, scenario, q.measure, std::nullopt, q.seed);
    const auto pass = gate.enter(static_cast<unsigned>(runs.size()));
    if (!pass) refuse(503, busy_message);
    simulate_runs(runs, pass->slots(), false, nullptr);
    return runs;
}

// The base case a pro forma request asks for.
pro_forma requested_pro_forma(std::string_view body, const query_parameters& query,
                              simulation_gate& gate, std::string& file)
{
    file = file_parameter(parameter(query, "file"));
    const std::string_view measure_name = single_measure_parameter(query);
    const scenario_input scenario = scenario_of(body, file);
    const auto pass = gate.enter(1);
    if (!pass) refuse(503, busy_message);
    return make_pro_forma(scenario, *chosen_measures(measure_name, scenario.measure).front());
}

// The parameters of a sensitivity: those of /api/sensitivity and of its
// workbook.
struct sensitivity_query {
    std::string file;
    std::string_view measure;  // one measure, or empty
    std::uint32_t seed;
    double change, points;
};

sensitivity_query sensitivity_query_of(const query_parameters& query)
{
    sensitivity_query q;
    q.file = file_parameter(parameter(query, "file"));
    q.measure = single_measure_parameter(query);
    q.seed = seed_parameter(parameter(query, "seed"));
    q.change =
        decimal_parameter("change", parameter(query, "change"), default_change, change_problem);
    q.points =
        decimal_parameter("points", parameter(query, "points"), default_points, points_problem);
    return q;
}

sensitivity_result requested_sensitivity(const sensitivity_query& q, const scenario_input& scenario,
                                         const nlohmann::json& written, simulation_gate& gate)
{
    const measure_info& measure = *chosen_measures(q.measure, scenario.measure).front();
    // Its many runs take every slot, as the command takes every core.
    const auto pass = gate.enter(gate.slot_count());
    if (!pass) refuse(503, busy_message);
    return run_sensitivity(scenario, &written, measure,
                           {q.seed, q.change, q.points, pass->slots()});
}

constexpr std::string_view workbook_type =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

api_reply workbook_reply(std::string bytes, std::string_view file, std::string_view suffix)
{
    return {200, std::move(bytes),
            download{std::string(workbook_type), download_name(file, suffix), {}}};
}

}  // namespace

std::string download_name(std::string_view file, std::string_view suffix)
{
    // The stem as the run's, which titles the report of a file without a name.
    const std::string stem = file_stem(file);
    std::string name;
    for (const char c : std::string_view(stem).substr(0, 64)) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        name += safe ? c : '_';
    }
    return (name.empty() ? "scenario" : name) + std::string(suffix);
}

api_reply run_reply(std::string_view body, const query_parameters& query, simulation_gate& gate)
{
    try {
        const run_query q = run_query_of(query);
        const double width = chart_width_parameter(query);
        const scenario_input scenario = scenario_of(body, q.file);
        const std::vector<scenario_run> runs = simulated_runs(scenario, q, gate);

        ordered_json document = ordered_json::parse(json_report(runs, q.seed));
        ordered_json histograms = ordered_json::array();
        for (const scenario_run& run : runs) histograms.push_back(histogram_svg(run, width));
        document["charts"] = {{"histograms", histograms}, {"cdf", cdf_svg(runs, width)}};
        ordered_json warnings = ordered_json::array();
        for (const plausibility_warning& w : plausibility_warnings(scenario))
            warnings.push_back({{"field", w.field}, {"message", w.message}});
        document["warnings"] = warnings;
        return {200, compact_document_text(std::move(document))};
    } catch (const refused& r) {
        return r.reply;
    }
}

api_reply run_workbook_reply(std::string_view body, const query_parameters& query,
                             simulation_gate& gate)
{
    try {
        const run_query q = run_query_of(query);
        const scenario_input scenario = scenario_of(body, q.file);
        return workbook_reply(runs_workbook(simulated_runs(scenario, q, gate)), q.file,
                              "-run.xlsx");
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
        std::string file;
        return {200,
                document_text(pro_forma_document(requested_pro_forma(body, query, gate, file)))};
    } catch (const refused& r) {
        return r.reply;
    }
}

api_reply proforma_workbook_reply(std::string_view body, const query_parameters& query,
                                  simulation_gate& gate)
{
    try {
        std::string file;
        const pro_forma p = requested_pro_forma(body, query, gate, file);
        return workbook_reply(pro_forma_workbook(p), file, "-proforma.xlsx");
    } catch (const refused& r) {
        return r.reply;
    }
}

api_reply sensitivity_reply(std::string_view body, const query_parameters& query,
                            simulation_gate& gate)
{
    try {
        const sensitivity_query q = sensitivity_query_of(query);
        const double width = chart_width_parameter(query);
        nlohmann::json written;
        const scenario_input scenario = scenario_of(body, q.file, &written);
        const sensitivity_result r = requested_sensitivity(q, scenario, written, gate);
        ordered_json document = sensitivity_document(r);
        document["charts"] = {{"tornado", tornado_svg(r, scenario, width)}};
        return {200, compact_document_text(std::move(document))};
    } catch (const refused& r) {
        return r.reply;
    }
}

api_reply sensitivity_workbook_reply(std::string_view body, const query_parameters& query,
                                     simulation_gate& gate)
{
    try {
        const sensitivity_query q = sensitivity_query_of(query);
        nlohmann::json written;
        const scenario_input scenario = scenario_of(body, q.file, &written);
        return workbook_reply(
            sensitivity_workbook(requested_sensitivity(q, scenario, written, gate)), q.file,
            "-sensitivity.xlsx");
    } catch (const refused& r) {
        return r.reply;
    }
}

api_reply report_reply(std::string_view body, const query_parameters& query, simulation_gate& gate)
{
    try {
        const std::string file = file_parameter(parameter(query, "file"));
        const std::string_view measure_name = single_measure_parameter(query);
        const std::uint32_t seed = seed_parameter(parameter(query, "seed"));
        const std::string_view paper_name = parameter(query, "paper");
        const paper_size* paper = paper_name.empty() ? &default_paper : find_paper(paper_name);
        if (paper == nullptr) refuse(400, "paper: " + unknown_paper_message(paper_name));
        nlohmann::json written;
        const scenario_input scenario = scenario_of(body, file, &written);
        const measure_info& measure = *chosen_measures(measure_name, scenario.measure).front();

        // Its sensitivity takes every slot, as the command takes every core.
        const auto pass = gate.enter(gate.slot_count());
        if (!pass) refuse(503, busy_message);
        std::string html = scenario_report(
            {scenario, written, file, measure, seed, pass->slots(), *paper, report_date_now()});
        return {200, std::move(html),
                download{"text/html; charset=utf-8", download_name(file, "-report.html"),
                         report_content_security_policy}};
    } catch (const refused& r) {
        return r.reply;
    }
}

api_reply solve_reply(std::string_view body, const query_parameters& query, simulation_gate& gate)
{
    try {
        const std::string file = file_parameter(parameter(query, "file"));
        const std::string_view measure_name = single_measure_parameter(query);
        const std::string vary(parameter(query, "vary"));
        if (vary.empty()) refuse(400, "vary: name the input, such as purchase_price or loan.rate");
        const auto target = parse_solve_target(parameter(query, "target"));
        if (const auto* problem = std::get_if<std::string>(&target))
            refuse(400, "target: " + *problem);
        const std::uint32_t seed = seed_parameter(parameter(query, "seed"));
        nlohmann::json document;
        const scenario_input scenario = scenario_of(body, file, &document);
        const measure_info& measure = *chosen_measures(measure_name, scenario.measure).front();

        // Its rounds of runs take every slot, as the command takes every core.
        const auto pass = gate.enter(gate.slot_count());
        if (!pass) refuse(503, busy_message);
        try {
            const solve_result r = solve_input(
                {&document, vary, std::get<solve_target>(target), &measure, seed, pass->slots()});
            return {200, compact_document_text(solve_document(r))};
        } catch (const solve_refusal& e) {
            refuse(400, file + ": " + e.what());
        }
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

api_reply init_reply()
{
    const std::string_view text = starter_scenario_text();
    return {200, ordered_json{{"text", text}, {"scenario", file_json(text)}}.dump()};
}

namespace {

ordered_json fields_document()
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
    return list;
}

template <std::size_t n>
ordered_json members_document(const std::array<block_member, n>& members)
{
    ordered_json list = ordered_json::array();
    for (const block_member& m : members)
        list.push_back({{"name", m.name}, {"meaning", m.meaning}, {"required", m.required}});
    return list;
}

template <class schedule, std::size_t n>
ordered_json part_names(const std::array<schedule_part<schedule>, n>& parts)
{
    ordered_json list = ordered_json::array();
    for (const schedule_part<schedule>& p : parts) list.push_back(p.name);
    return list;
}

}  // namespace

api_reply fields_reply() { return {200, fields_document().dump()}; }

api_reply model_reply()
{
    ordered_json measures = ordered_json::array();
    for (const measure_info& m : propsim_tables::measures)
        measures.push_back({{"number", m.number},
                            {"name", m.name},
                            {"title", m.title},
                            {"is_rate", m.is_rate()},
                            {"after_tax", m.after_tax()},
                            {"solves_rate", m.solves_rate()}});
    ordered_json keys = ordered_json::array();
    for (const rule_key& k : rule_keys) keys.push_back({{"name", k.name}, {"meaning", k.meaning}});
    const ordered_json model{
        {"year_count", PROPSIM_YEAR_COUNT},
        {"chart_widths",
         {{"narrowest", narrowest_chart_width},
          {"widest", widest_chart_width},
          {"default", default_chart_width}}},
        {"measures", std::move(measures)},
        {"fields", fields_document()},
        {"blocks",
         {{"loan", members_document(loan_members)},
          {"depreciation", members_document(depreciation_members)},
          {"property", members_document(property_members)}}},
        {"rules",
         {{"keys", std::move(keys)},
          {"references",
           {{"loan", part_names(loan_parts)}, {"depreciation", part_names(depreciation_parts)}}}}}};
    return {200, model.dump()};
}

}  // namespace propsim_tools
