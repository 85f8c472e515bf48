#include "run_command.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "cdf_chart.h"
#include "csv_report.h"
#include "file_io.h"
#include "json_report.h"
#include "output_names.h"
#include "output_rule.h"
#include "parallel_runs.h"
#include "scenario_loading.h"
#include "scenario_run.h"
#include "summary_report.h"
#include "svg_chart.h"
#include "terminal_histogram.h"
#include "terminal_text.h"
#include "workbook_loader.h"

namespace propsim_tools {
namespace {

struct bad_input : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct loaded_scenario {
    std::string file;
    scenario_input input;
};

// Every file is read before any run starts, several at a time; every bad
// one is reported, in the order given.
std::vector<loaded_scenario> load_scenarios(const std::vector<std::string>& files,
                                            const warning_policy& policy, unsigned threads,
                                            std::ostream& err)
{
    std::vector<std::optional<std::variant<checked_scenario, std::string>>> results(files.size());
    for_each_in_parallel(
        files.size(), threads, 0, [&](std::size_t i) { results[i] = load_scenario_file(files[i]); },
        nullptr);
    std::vector<loaded_scenario> loaded;
    loaded.reserve(files.size());
    bool all_good = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto& result = *results[i];
        if (const auto* message = std::get_if<std::string>(&result)) {
            err << "propsim: " << terminal_text(*message) << "\n";
            all_good = false;
            continue;
        }
        checked_scenario& checked = std::get<checked_scenario>(result);
        if (!report_warnings(files[i], checked.warnings, policy, err)) {
            all_good = false;
            continue;
        }
        loaded.push_back({files[i], std::move(checked.scenario)});
    }
    if (!all_good) throw bad_input("");
    return loaded;
}

std::vector<scenario_run> plan_runs(const std::vector<loaded_scenario>& scenarios,
                                    const run_options& options, std::uint32_t seed)
{
    std::vector<scenario_run> runs;
    runs.reserve(scenarios.size() * all_measures.size());
    for (std::size_t f = 0; f < scenarios.size(); ++f) {
        std::vector<scenario_run> of_file = runs_of_file(
            scenarios[f].file, f, scenarios[f].input, options.measure, options.holding_years, seed);
        std::move(of_file.begin(), of_file.end(), std::back_inserter(runs));
    }
    return runs;
}

struct planned_output {
    std::string option;  // "--csv", for messages
    std::string name;    // a path, or "-"
    std::size_t run;     // the run it shows, for per-run outputs
};

std::vector<planned_output> per_run_outputs(const std::string& option, const std::string& requested,
                                            const std::vector<scenario_run>& runs,
                                            const run_options& options)
{
    std::vector<planned_output> out;
    if (requested.empty()) return out;
    if (requested == STANDARD_OUTPUT_NAME) {
        if (runs.size() > 1)
            throw bad_input(option + " -: standard output takes one file, and these runs make " +
                            std::to_string(runs.size()) + " (one per run); name a file instead");
        return {{option, requested, 0}};
    }
    const bool several_files = options.scenario_files.size() > 1;
    const bool several_measures = options.measure == "all";
    for (std::size_t i = 0; i < runs.size(); ++i)
        out.push_back({option,
                       run_output_path(requested, runs[i].stem, runs[i].measure->name,
                                       several_files, several_measures)
                           .string(),
                       i});
    return out;
}

// Every output checked against the others and the scenario files before
// the runs. True when an output takes standard output.
bool check_output_paths(const std::vector<planned_output>& outputs,
                        const std::vector<std::string>& inputs)
{
    std::vector<requested_output> requested;
    requested.reserve(outputs.size());
    for (const planned_output& o : outputs) requested.push_back({o.option, o.name});
    const output_check check = check_outputs(requested, inputs);
    if (check.problem) throw bad_input(*check.problem);
    return check.takes_standard_output;
}

progress_report terminal_progress()
{
    if (::isatty(STDERR_FILENO) == 0) return nullptr;
    return [](std::size_t done, std::size_t total) {
        std::fprintf(stderr, "\rpropsim: %zu of %zu runs done", done, total);
        if (done == total) std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    };
}

// The trace lines of every run, written to `out` in the order of the runs
// while the runs go on. Each run's lines are made again from its seed on
// threads of their own, without valuing a trial (they follow from the draws
// alone): the runs hold no lines, and the few runs' lines made ahead of
// their turn bound what waits.
class background_trace {
public:
    // Threads making lines; as many runs' lines at most wait for their turn.
    static constexpr unsigned MAKERS = 2;

    background_trace(const std::vector<scenario_run>& runs, output_stream& out)
        : runs_(runs), out_(out), thread_([this] {
              try {
                  for_each_in_parallel(
                      runs_.size(), MAKERS, MAKERS, [this](std::size_t i) { make(i); }, nullptr);
              } catch (...) {
                  failure_ = std::current_exception();
              }
          })
    {
    }
    background_trace(const background_trace&) = delete;
    background_trace& operator=(const background_trace&) = delete;

    // Ended early, as when a run fails: the rest is not written.
    ~background_trace()
    {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }

    // Waits for the last line; rethrows what failed on the way. A failed
    // write is the output's own to report.
    void wait()
    {
        thread_.join();
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void make(std::size_t i)
    {
        if (stopping_) return;
        const scenario_run& run = runs_[i];
        std::string lines;
        lines.reserve(std::size_t{PROPSIM_TRIAL_COUNT} * 80);
        trace_simulation({run.scenario, run.measure->number, run.holding_years, run.seed, true},
                         [&](std::string_view block) {
                             lines.append(block);
                             return !stopping_.load();
                         });
        const std::lock_guard guard(lock_);
        waiting_.emplace(i, std::move(lines));
        while (!waiting_.empty() && waiting_.begin()->first == next_) {
            if (!stopping_ && !out_.write(waiting_.begin()->second)) stopping_ = true;
            waiting_.erase(waiting_.begin());
            ++next_;
        }
    }

    const std::vector<scenario_run>& runs_;
    output_stream& out_;
    std::atomic<bool> stopping_{false};
    std::exception_ptr failure_;
    std::mutex lock_;
    std::map<std::size_t, std::string> waiting_;
    std::size_t next_ = 0;
    std::thread thread_;  // last, so that it starts once the rest is made
};

std::unique_ptr<output_stream> open_output(const std::string& name)
{
    auto target = resolve_output(name);
    if (auto* problem = std::get_if<std::string>(&target)) throw std::runtime_error(*problem);
    auto opened = output_stream::open(std::get<output_target>(target));
    if (auto* problem = std::get_if<std::string>(&opened)) throw std::runtime_error(*problem);
    return std::move(std::get<std::unique_ptr<output_stream>>(opened));
}

// An output written whole at once: opened, written, completed (a regular
// file's copy then waits for the rename).
std::unique_ptr<output_stream> write_output(const std::string& name, const std::string& content)
{
    std::unique_ptr<output_stream> out = open_output(name);
    out->write(content);
    if (const auto problem = out->finish()) throw std::runtime_error(*problem);
    return out;
}

}  // namespace

int run_command(const run_options& options, std::ostream& out, std::ostream& err)
{
    try {
        if (!options.measure.empty() && options.measure != "all" &&
            find_measure(options.measure) == nullptr)
            throw bad_input("--measure: " + unknown_measure_message(options.measure, "all"));
        const unsigned threads = options.threads > 0 ? options.threads : default_thread_count();
        const std::vector<loaded_scenario> scenarios =
            load_scenarios(options.scenario_files, options.warnings, threads, err);
        const std::uint32_t seed = options.seed.value_or(propsim_clock_seed());
        std::vector<scenario_run> runs = plan_runs(scenarios, options, seed);

        const auto csv_outputs = per_run_outputs("--csv", options.csv_path, runs, options);
        const auto svg_outputs = per_run_outputs("--svg", options.svg_path, runs, options);
        std::vector<planned_output> outputs = csv_outputs;
        outputs.insert(outputs.end(), svg_outputs.begin(), svg_outputs.end());
        if (!options.json_path.empty()) outputs.push_back({"--json", options.json_path, 0});
        if (!options.trace_path.empty()) outputs.push_back({"--trace", options.trace_path, 0});
        if (!options.cdf_path.empty()) outputs.push_back({"--cdf", options.cdf_path, 0});
        if (!options.xlsx_path.empty()) outputs.push_back({"--xlsx", options.xlsx_path, 0});
        // With an output on standard output, the summary goes to standard error.
        const bool report_on_error = check_output_paths(outputs, options.scenario_files);
        std::ostream& report = report_on_error ? err : out;
        const auto report_complete = [&] {
            const auto problem =
                report_problem(report, report_on_error ? "standard error" : "standard output");
            if (problem) throw std::runtime_error(*problem);
        };

        // Each run's outputs are written as it ends and its trial results
        // dropped then, so that a batch holds only what its summary and JSON
        // need; the trace goes out in run order while they run.
        std::unique_ptr<output_stream> trace_stream;
        if (!options.trace_path.empty()) trace_stream = open_output(options.trace_path);
        std::optional<background_trace> trace;
        if (trace_stream) trace.emplace(runs, *trace_stream);
        std::vector<std::unique_ptr<output_stream>> csv_streams(runs.size());
        std::vector<std::unique_ptr<output_stream>> svg_streams(runs.size());
        std::vector<const planned_output*> csv_of(runs.size()), svg_of(runs.size());
        for (const planned_output& o : csv_outputs) csv_of[o.run] = &o;
        for (const planned_output& o : svg_outputs) svg_of[o.run] = &o;

        // The summary's tables are made on the runs' threads as the runs end.
        summary_builder summary(runs, terminal_takes_utf8());
        const auto run_one = [&](std::size_t i) {
            scenario_run& run = runs[i];
            run.result = run_simulation(
                {run.scenario, run.measure->number, run.holding_years, run.seed, false});
            run.summary =
                summarise_run(run.result.outputs, *run.measure, run.scenario->discount_rate);
            if (csv_of[i] != nullptr)
                csv_streams[i] =
                    write_output(csv_of[i]->name, trial_results_csv(run.result.outputs));
            if (svg_of[i] != nullptr)
                svg_streams[i] = write_output(svg_of[i]->name, histogram_svg(run));
            // The chart of every run's distribution and the workbook need
            // every run's results.
            if (options.cdf_path.empty() && options.xlsx_path.empty())
                std::vector<double>().swap(run.result.outputs.trial_results);
            summary.run_ended(i);
        };
        for_each_in_parallel(runs.size(), threads, 0, run_one,
                             options.warnings.quiet ? nullptr : terminal_progress());
        if (trace) trace->wait();

        // A summary lost is a failure: no output is put in place without it.
        report << summary_heading(seed) << summary.text();
        report_complete();

        // Every output complete, then the regular files renamed into place.
        std::vector<std::unique_ptr<output_stream>> streams;
        for (auto* group : {&csv_streams, &svg_streams})
            for (auto& s : *group)
                if (s) streams.push_back(std::move(s));
        if (!options.cdf_path.empty())
            streams.push_back(write_output(options.cdf_path, cdf_svg(runs)));
        if (!options.json_path.empty())
            streams.push_back(write_output(options.json_path, json_report(runs, seed)));
        if (!options.xlsx_path.empty())
            streams.push_back(write_output(options.xlsx_path, workbooks().runs(runs)));
        if (trace_stream) streams.push_back(std::move(trace_stream));
        for (const auto& s : streams)
            if (const auto problem = s->finish()) throw std::runtime_error(*problem);
        for (const auto& s : streams)
            if (const auto problem = s->commit()) throw std::runtime_error(*problem);
        if (!streams.empty()) report << "\n";
        for (const auto& s : streams)
            if (!s->target().is_standard_output())
                report << "wrote " << terminal_text(s->target().name) << "\n";
        report_complete();
        return exit_ok;
    } catch (const bad_input& e) {
        if (*e.what() != '\0') err << "propsim: " << terminal_text(e.what()) << "\n";
        return exit_bad_input;
    } catch (const std::bad_alloc&) {
        err << "propsim: out of memory\n";
        return exit_out_of_memory;
    } catch (const std::exception& e) {
        err << "propsim: " << terminal_text(e.what()) << "\n";
        return exit_failed;
    }
}

}  // namespace propsim_tools
