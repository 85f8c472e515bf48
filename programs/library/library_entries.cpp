// The entries of libpropsim_tools: the program's reader and summary behind a
// C interface of text in, text out.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "file_io.h"
#include "json_report.h"
#include "json_values.h"
#include "parallel_runs.h"
#include "plausibility.h"
#include "pro_forma.h"
#include "pro_forma_document.h"
#include "propsim_tools.h"
#include "run_summary.h"
#include "scenario_file.h"
#include "sensitivity.h"
#include "sensitivity_document.h"
#include "shared_batch.h"
#include "solve.h"
#include "solve_document.h"
#include "starter_scenario.h"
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

// Reads the scenario, or puts the program's message in `message`.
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

// The summary of one simulation's outputs, or nothing with the message in `out`.
std::optional<propsim_tools::run_summary> summary_of(const double* trial_results,
                                                     const double* percentiles, double mean_result,
                                                     int measure, double discount_rate,
                                                     std::string& out,
                                                     bool mean_is_the_libraries = false)
{
    const measure_info* m = propsim_tools::find_measure(measure);
    if (m == nullptr || trial_results == nullptr || percentiles == nullptr) {
        out = m == nullptr ? propsim_tools::unknown_measure_message(std::to_string(measure))
                           : "no outputs given";
        return std::nullopt;
    }
    const propsim_tools::summary_inputs outputs{
        {trial_results, PROPSIM_TRIAL_COUNT},
        std::span<const double, PROPSIM_PERCENTILE_COUNT>(percentiles, PROPSIM_PERCENTILE_COUNT),
        mean_result,
        mean_is_the_libraries};
    return propsim_tools::summarise_run(outputs, *m, discount_rate);
}

// The summary as the caller's record holds it: NaN for a figure that is none.
propsim_tools_summary summary_record(const propsim_tools::run_summary& s)
{
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    propsim_tools_summary out{};
    out.mean = s.mean.value_or(none);
    out.standard_error = s.standard_error.value_or(none);
    static_assert(std::size(out.percentiles) == propsim_tools::summary_percentiles.size());
    for (std::size_t i = 0; i < s.percentiles.size(); ++i)
        out.percentiles[i] = s.percentiles[i].value_or(none);
    out.threshold = s.threshold;
    out.share_below_threshold = s.share_below.value_or(none);
    out.trials_with_result = s.trials_with_result;
    out.trials_without_result = s.trials_without_result;
    return out;
}

// propsim_simulate and the summary of its outputs into `summary`, or the
// message in `out`.
int simulate_and_summarise(const propsim_scenario* scenario, const propsim_outputs* outputs,
                           uint32_t seed, int trace_mode, propsim_trace_callback callback,
                           void* context, propsim_tools_summary* summary, std::string& out)
{
    if (summary == nullptr) {
        out = "no summary given";
        return PROPSIM_TOOLS_BAD_INPUT;
    }
    const int status = propsim_simulate(
        scenario, outputs, seed, static_cast<propsim_trace_mode>(trace_mode), callback, context);
    if (status != PROPSIM_OK) {
        out = "propsim_simulate refused the call (error " + std::to_string(status) + ")";
        return PROPSIM_TOOLS_FAILED;
    }
    // The outputs are the library's own from the call just made.
    const auto s = summary_of(outputs->trial_results, outputs->percentiles, *outputs->mean_result,
                              scenario->measure, scenario->discount_rate, out, true);
    if (!s) return PROPSIM_TOOLS_BAD_INPUT;
    *summary = summary_record(*s);
    return PROPSIM_TOOLS_OK;
}

}  // namespace

// A batch of simulations shared by threads, with the first failure among
// them by the scenario's place.
struct propsim_tools_batch {
    const propsim_scenario* scenarios;
    const propsim_outputs* outputs;
    propsim_tools_summary* summaries;
    size_t count;
    uint32_t seed;
    std::mutex failure_lock;
    size_t failed_at = std::numeric_limits<size_t>::max();
    int status = PROPSIM_TOOLS_OK;
    std::string message;
    // Last, so that its threads are joined before the members above go.
    propsim_tools::shared_batch shared;

    propsim_tools_batch(const propsim_scenario* s, const propsim_outputs* o,
                        propsim_tools_summary* summary, size_t count_, uint32_t seed_)
        : scenarios(s),
          outputs(o),
          summaries(summary),
          count(count_),
          seed(seed_),
          shared(count_, [this](size_t i) { simulate(i); })
    {
    }

    // Runs on the batch's threads, where nothing may be thrown: a message that
    // cannot be formed for want of memory is left empty.
    void simulate(size_t i) noexcept
    {
        int result = PROPSIM_TOOLS_FAILED;
        std::string out;
        try {
            result = simulate_and_summarise(&scenarios[i], &outputs[i], seed, PROPSIM_TRACE_NONE,
                                            nullptr, nullptr, &summaries[i], out);
        } catch (...) {
            result = PROPSIM_TOOLS_FAILED;
        }
        if (result == PROPSIM_TOOLS_OK) return;
        shared.stop();
        const std::lock_guard<std::mutex> hold(failure_lock);
        if (i >= failed_at) return;
        failed_at = i;
        status = result;
        try {
            message = "scenario " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " +
                      (out.empty() ? "the simulation failed" : out);
        } catch (...) {
            message.clear();
        }
    }
};

extern "C" {

int propsim_tools_read_scenario(const char* text, size_t length, const char* source,
                                char** document)
{
    return guarded(document, [&](std::string& out) {
        const auto scenario = read_scenario(text, length, source, out);
        if (!scenario) return PROPSIM_TOOLS_BAD_INPUT;
        nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
        for (const auto& w : propsim_tools::plausibility_warnings(*scenario))
            warnings.push_back({{"field", w.field}, {"message", w.message}});
        out = propsim_tools::compact_document_text(
            {{"scenario", propsim_tools::scenario_json(*scenario)},
             {"warnings", warnings},
             {"property", scenario->property.has_value()}});
        return PROPSIM_TOOLS_OK;
    });
}

int propsim_tools_summarise(const double* trial_results, const double* percentiles,
                            double mean_result, int measure, double discount_rate, char** document)
{
    return guarded(document, [&](std::string& out) {
        const auto s =
            summary_of(trial_results, percentiles, mean_result, measure, discount_rate, out);
        if (!s) return PROPSIM_TOOLS_BAD_INPUT;
        out = propsim_tools::compact_document_text(propsim_tools::summary_json(*s));
        return PROPSIM_TOOLS_OK;
    });
}

int propsim_tools_simulate(const propsim_scenario* scenario, const propsim_outputs* outputs,
                           uint32_t seed, int trace_mode, propsim_trace_callback callback,
                           void* context, propsim_tools_summary* summary, char** document)
{
    return guarded(document, [&](std::string& out) {
        return simulate_and_summarise(scenario, outputs, seed, trace_mode, callback, context,
                                      summary, out);
    });
}

int propsim_tools_simulate_each(const propsim_scenario* scenarios, const propsim_outputs* outputs,
                                size_t count, uint32_t seed, propsim_tools_summary* summaries,
                                char** document)
{
    return guarded(document, [&](std::string& out) -> int {
        if (count > 0 && (scenarios == nullptr || outputs == nullptr || summaries == nullptr)) {
            out = "no scenarios, outputs or summaries given";
            return PROPSIM_TOOLS_BAD_INPUT;
        }
        for (size_t i = 0; i < count; ++i) {
            const int status =
                simulate_and_summarise(&scenarios[i], &outputs[i], seed, PROPSIM_TRACE_NONE,
                                       nullptr, nullptr, &summaries[i], out);
            if (status != PROPSIM_TOOLS_OK) return status;
        }
        return PROPSIM_TOOLS_OK;
    });
}

int propsim_tools_batch_start(const propsim_scenario* scenarios, const propsim_outputs* outputs,
                              propsim_tools_summary* summaries, size_t count, uint32_t seed,
                              unsigned helpers, propsim_tools_batch** batch, char** document)
{
    return guarded(document, [&](std::string& out) -> int {
        if (batch == nullptr ||
            (count > 0 && (scenarios == nullptr || outputs == nullptr || summaries == nullptr))) {
            out = "no batch, scenarios, outputs or summaries given";
            return PROPSIM_TOOLS_BAD_INPUT;
        }
        *batch = nullptr;
        auto made =
            std::make_unique<propsim_tools_batch>(scenarios, outputs, summaries, count, seed);
        made->shared.start_helpers(helpers);
        *batch = made.release();
        return PROPSIM_TOOLS_OK;
    });
}

void propsim_tools_batch_ready(propsim_tools_batch* batch, size_t count)
{
    batch->shared.make_ready(count);
}

void propsim_tools_batch_work(propsim_tools_batch* batch) { batch->shared.work(); }

int propsim_tools_batch_work_until_joined(propsim_tools_batch* batch, unsigned threads)
{
    return batch->shared.work_until_joined(threads) ? 1 : 0;
}

int propsim_tools_batch_wait(propsim_tools_batch* batch, size_t index)
{
    return batch->shared.wait_for(index) ? 1 : 0;
}

int propsim_tools_batch_finish(propsim_tools_batch* batch, char** document)
{
    return guarded(document, [&](std::string& out) -> int {
        if (batch == nullptr) {
            out = "no batch given";
            return PROPSIM_TOOLS_BAD_INPUT;
        }
        batch->shared.finish();
        const std::lock_guard<std::mutex> hold(batch->failure_lock);
        out = batch->message;
        return batch->status;
    });
}

void propsim_tools_batch_free(propsim_tools_batch* batch) { delete batch; }

int propsim_tools_proforma(const char* text, size_t length, const char* source, int measure,
                           char** document)
{
    return guarded(document, [&](std::string& out) {
        const auto scenario = read_scenario(text, length, source, out);
        const measure_info* m = scenario ? chosen_measure(*scenario, measure, out) : nullptr;
        if (m == nullptr) return PROPSIM_TOOLS_BAD_INPUT;
        out = propsim_tools::compact_document_text(
            propsim_tools::pro_forma_document(propsim_tools::make_pro_forma(*scenario, *m)));
        return PROPSIM_TOOLS_OK;
    });
}

int propsim_tools_sensitivity(const char* text, size_t length, const char* source, int measure,
                              unsigned seed, double change, double points, unsigned threads,
                              char** document)
{
    return guarded(document, [&](std::string& out) {
        nlohmann::json written;
        const auto scenario = read_scenario(text, length, source, out, &written);
        const measure_info* m = scenario ? chosen_measure(*scenario, measure, out) : nullptr;
        if (m == nullptr) return PROPSIM_TOOLS_BAD_INPUT;
        if (const auto problem = propsim_tools::change_problem(change)) {
            out = "change: " + *problem;
            return PROPSIM_TOOLS_BAD_INPUT;
        }
        if (const auto problem = propsim_tools::points_problem(points)) {
            out = "points: " + *problem;
            return PROPSIM_TOOLS_BAD_INPUT;
        }
        const auto result = propsim_tools::run_sensitivity(
            *scenario, &written, *m,
            {seed, change, points, threads > 0 ? threads : propsim_tools::default_thread_count()});
        out = propsim_tools::compact_document_text(propsim_tools::sensitivity_document(result));
        return PROPSIM_TOOLS_OK;
    });
}

int propsim_tools_solve(const char* text, size_t length, const char* source, const char* vary,
                        const char* target, int measure, unsigned seed, unsigned threads,
                        char** document)
{
    return guarded(document, [&](std::string& out) {
        nlohmann::json written;
        const auto scenario = read_scenario(text, length, source, out, &written);
        const measure_info* m = scenario ? chosen_measure(*scenario, measure, out) : nullptr;
        if (m == nullptr) return PROPSIM_TOOLS_BAD_INPUT;
        if (vary == nullptr || target == nullptr) {
            out = vary == nullptr ? "vary: no input named" : "target: none given";
            return PROPSIM_TOOLS_BAD_INPUT;
        }
        const auto goal = propsim_tools::parse_solve_target(target);
        if (const auto* problem = std::get_if<std::string>(&goal)) {
            out = propsim_tools::terminal_text("target: " + *problem);
            return PROPSIM_TOOLS_BAD_INPUT;
        }
        try {
            const auto result = propsim_tools::solve_input(
                {&written, vary, std::get<propsim_tools::solve_target>(goal), m, seed,
                 threads > 0 ? threads : propsim_tools::default_thread_count()});
            out = propsim_tools::compact_document_text(propsim_tools::solve_document(result));
            return PROPSIM_TOOLS_OK;
        } catch (const propsim_tools::solve_refusal& e) {
            const std::string name = source == nullptr ? "" : source;
            out = propsim_tools::terminal_text((name.empty() ? "" : name + ": ") + e.what());
            return PROPSIM_TOOLS_BAD_INPUT;
        }
    });
}

int propsim_tools_init(char** document)
{
    return guarded(document, [](std::string& out) {
        out = propsim_tools::starter_scenario_text();
        return PROPSIM_TOOLS_OK;
    });
}

size_t propsim_tools_input_limit(void) { return propsim_tools::INPUT_SIZE_LIMIT; }

void propsim_tools_free(char* document) { std::free(document); }

}  // extern "C"
