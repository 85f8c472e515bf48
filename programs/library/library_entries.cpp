// The entries of libpropsim_tools: the program's reader and summary behind a
// C interface of text in, text out.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "file_io.h"
#include "json_report.h"
#include "parallel_runs.h"
#include "plausibility.h"
#include "pro_forma.h"
#include "propsim_tools.h"
#include "run_summary.h"
#include "scenario_file.h"
#include "sensitivity.h"
#include "terminal_text.h"

namespace {

using propsim_tools::measure_info;
using propsim_tools::scenario_input;

// A copy in memory that propsim_tools_free releases, or NULL without memory.
char* copy_out(std::string_view text)
{
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out == nullptr) return nullptr;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

int finish(int status, std::string_view text, char** document)
{
    *document = copy_out(text);
    return *document == nullptr ? PROPSIM_TOOLS_FAILED : status;
}

// Runs `body`, which returns a status and fills the text; nothing thrown
// leaves the library.
template <typename Body>
int guarded(char** document, Body body)
{
    if (document == nullptr) return PROPSIM_TOOLS_FAILED;
    *document = nullptr;
    try {
        std::string text;
        const int status = body(text);
        return finish(status, text, document);
    } catch (const std::exception& e) {
        return finish(PROPSIM_TOOLS_FAILED, e.what(), document);
    } catch (...) {
        return PROPSIM_TOOLS_FAILED;
    }
}

// Reads the scenario, or puts the program's message in `message`; the
// text's parsed JSON in `document`, when given.
std::optional<scenario_input> read_scenario(const char* text, size_t length, const char* source,
                                            std::string& message,
                                            nlohmann::json* document = nullptr)
{
    if (text == nullptr && length != 0) {
        message = "no text given";
        return std::nullopt;
    }
    const std::string_view name = source == nullptr ? "" : source;
    // The program's own bound and message for what it reads.
    if (length > propsim_tools::INPUT_SIZE_LIMIT) {
        message = propsim_tools::terminal_text("cannot read " +
                                               std::string(name.empty() ? "the scenario" : name) +
                                               ": " + propsim_tools::too_large_reason());
        return std::nullopt;
    }
    auto parsed = propsim_tools::parse_scenario(std::string_view(text, length), document);
    if (const auto* e = std::get_if<propsim_tools::scenario_error>(&parsed)) {
        // As the program shows it: a byte that is not UTF-8 escaped, so the
        // message is always text.
        message = propsim_tools::terminal_text(propsim_tools::scenario_error_text(name, *e));
        return std::nullopt;
    }
    return std::move(std::get<scenario_input>(parsed));
}

// The measure of that number, or with 0 the scenario's own (or the
// default); nothing, with the message in `message`, for another number.
const measure_info* chosen_measure(const scenario_input& scenario, int number, std::string& message)
{
    const measure_info* m = propsim_tools::find_measure(
        number != 0 ? number : scenario.measure.value_or(propsim_tools::default_measure));
    if (m == nullptr)
        message = "measure: " + propsim_tools::unknown_measure_message(std::to_string(number));
    return m;
}

}  // namespace

extern "C" {

int propsim_tools_read_scenario(const char* text, size_t length, const char* source,
                                char** document)
{
    return guarded(document, [&](std::string& out) {
        nlohmann::json written;
        const auto scenario = read_scenario(text, length, source, out, &written);
        if (!scenario) return PROPSIM_TOOLS_BAD_INPUT;
        nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
        for (const auto& w : propsim_tools::plausibility_warnings_from_document(*scenario, written))
            warnings.push_back({{"field", w.field}, {"message", w.message}});
        out = nlohmann::ordered_json{{"scenario", propsim_tools::scenario_json(*scenario)},
                                     {"warnings", warnings},
                                     {"property", scenario->property.has_value()}}
                  .dump();
        return PROPSIM_TOOLS_OK;
    });
}

int propsim_tools_summarise(const double* trial_results, const double* percentiles,
                            double mean_result, int measure, double discount_rate, char** document)
{
    return guarded(document, [&](std::string& out) {
        const propsim_tools::measure_info* m = propsim_tools::find_measure(measure);
        if (m == nullptr || trial_results == nullptr || percentiles == nullptr) {
            out = m == nullptr ? propsim_tools::unknown_measure_message(std::to_string(measure))
                               : "no outputs given";
            return PROPSIM_TOOLS_BAD_INPUT;
        }
        propsim_tools::simulation_outputs outputs;
        outputs.trial_results.assign(trial_results, trial_results + PROPSIM_TRIAL_COUNT);
        std::copy_n(percentiles, PROPSIM_PERCENTILE_COUNT, outputs.percentiles.begin());
        outputs.mean_result = mean_result;
        out = propsim_tools::summary_json(propsim_tools::summarise_run(outputs, *m, discount_rate))
                  .dump();
        return PROPSIM_TOOLS_OK;
    });
}

int propsim_tools_proforma(const char* text, size_t length, const char* source, int measure,
                           char** document)
{
    return guarded(document, [&](std::string& out) {
        const auto scenario = read_scenario(text, length, source, out);
        const measure_info* m = scenario ? chosen_measure(*scenario, measure, out) : nullptr;
        if (m == nullptr) return PROPSIM_TOOLS_BAD_INPUT;
        out =
            propsim_tools::pro_forma_document(propsim_tools::make_pro_forma(*scenario, *m)).dump();
        return PROPSIM_TOOLS_OK;
    });
}

int propsim_tools_sensitivity(const char* text, size_t length, const char* source, int measure,
                              unsigned seed, double change, unsigned threads, char** document)
{
    return guarded(document, [&](std::string& out) {
        const auto scenario = read_scenario(text, length, source, out);
        const measure_info* m = scenario ? chosen_measure(*scenario, measure, out) : nullptr;
        if (m == nullptr) return PROPSIM_TOOLS_BAD_INPUT;
        if (const auto problem = propsim_tools::change_problem(change)) {
            out = "change: " + *problem;
            return PROPSIM_TOOLS_BAD_INPUT;
        }
        const auto result = propsim_tools::run_sensitivity(
            *scenario, *m, seed, change,
            threads > 0 ? threads : propsim_tools::default_thread_count());
        out = propsim_tools::sensitivity_document(result).dump();
        return PROPSIM_TOOLS_OK;
    });
}

size_t propsim_tools_input_limit(void) { return propsim_tools::INPUT_SIZE_LIMIT; }

void propsim_tools_free(char* document) { std::free(document); }

}  // extern "C"
