// The JSON API of `propsim serve`: each endpoint as a function from the
// request's body and query to a status and a JSON body, with the program's
// own documents and messages. Nothing here reads or writes a file, and the
// trace is never formatted.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "simulation_gate.h"

namespace propsim_tools {

// A reply that is a file to save rather than a document for the page.
struct download {
    std::string content_type;
    std::string name;  // what it is saved as: letters, digits, '.', '-' and '_' only
    std::string_view content_security_policy;  // the one it is shown under; empty: the page's
};

struct api_reply {
    int status = 200;
    std::string body;  // JSON, else the download's bytes; {"error": ...} when the status is not 200
    std::optional<download> saved_as = std::nullopt;  // none: a JSON document
};

// Decoded query parameters by name.
using query_parameters = std::multimap<std::string, std::string>;

// {"error": message}, with the message's bytes that are not UTF-8 written
// as \xHH (a path or header quoted in it may hold any bytes).
api_reply error_reply(int status, std::string_view message);

// POST /api/run?measure=…&seed=…&width=…&file=…: the body is a scenario file. The
// document `propsim run FILE --json` writes for that file, measure and seed,
// under "charts" each run's histogram and every run's S-curve on one chart
// as SVG ("histograms", "cdf"), and under "warnings" what the
// program would warn of ({"field", "message"}), the run going on. `file` names the scenario
// in the document and the messages (default "scenario.json"); the charts are
// drawn `width` CSS pixels wide (280 to 1600, default 680).
api_reply run_reply(std::string_view body, const query_parameters& query, simulation_gate& gate);

// POST /api/expand?file=…: what `propsim expand` writes for the scenario.
api_reply expand_reply(std::string_view body, const query_parameters& query);

// POST /api/proforma?measure=…&file=…: what `propsim proforma --measure …
// --json` writes.
api_reply proforma_reply(std::string_view body, const query_parameters& query,
                         simulation_gate& gate);

// POST /api/sensitivity?measure=…&seed=…&change=…&points=…&width=…&file=…: the
// document `propsim sensitivity --json` writes, and under "charts" the
// tornado chart as SVG ("tornado"), drawn `width` pixels wide as for a run.
api_reply sensitivity_reply(std::string_view body, const query_parameters& query,
                            simulation_gate& gate);

// POST /api/solve?vary=…&target=…&measure=…&seed=…&file=…: the document
// `propsim solve --vary … --target … --json` writes; 400 with the program's
// message when the input cannot be solved for.
api_reply solve_reply(std::string_view body, const query_parameters& query, simulation_gate& gate);

// POST /api/report?measure=…&seed=…&paper=…&file=…: the HTML file `propsim
// report --measure … --seed … --paper …` writes for the scenario (its date
// SOURCE_DATE_EPOCH's where the server has it), to save as STEM-report.html.
api_reply report_reply(std::string_view body, const query_parameters& query, simulation_gate& gate);

// The workbooks of `propsim run --xlsx`, `propsim proforma --xlsx` and
// `propsim sensitivity --xlsx` for the scenario, taking the query
// parameters of /api/run, /api/proforma and /api/sensitivity; to save as
// STEM-run.xlsx, STEM-proforma.xlsx and STEM-sensitivity.xlsx.
api_reply run_workbook_reply(std::string_view body, const query_parameters& query,
                             simulation_gate& gate);
api_reply proforma_workbook_reply(std::string_view body, const query_parameters& query,
                                  simulation_gate& gate);
api_reply sensitivity_workbook_reply(std::string_view body, const query_parameters& query,
                                     simulation_gate& gate);

// What a download for the scenario named `file` is saved as: its stem, any
// byte but an ASCII letter, digit, '-' or '_' as '_', at most 64 of them
// ("scenario" when none is left), then `suffix`.
std::string download_name(std::string_view file, std::string_view suffix);

// GET /api/examples: [{"name", "title", "description"}, …]
api_reply examples_reply();

// GET /api/examples/NAME: the example scenario as JSON (its comments left out).
api_reply example_reply(std::string_view name);

// GET /api/init: the starter property file `propsim init` writes, as its
// text byte for byte ("text") and as JSON, its comments left out ("scenario").
api_reply init_reply();

// GET /api/fields: the fields a scenario file holds, in the order of the
// library's parameters.
api_reply fields_reply();

// GET /api/model: what the page builds its form and figures from, from the
// programs' own tables: {"year_count", "chart_widths": {"narrowest",
// "widest", "default"}, "measures": [{"number", "name",
// "title", "is_rate", "after_tax", "solves_rate"}, …], "fields" (as
// /api/fields), "blocks": {"loan": [{"name", "meaning", "required"}, …],
// "depreciation": […]}, "rules": {"keys": [{"name", "meaning"}, …],
// "references": {"loan": [part, …], "depreciation": […]}}}.
api_reply model_reply();

}  // namespace propsim_tools
