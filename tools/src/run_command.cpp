#include "run_command.h"

#include <atomic>
#include <compare>
#include <cstdio>
#include <exception>
#include <filesystem>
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
#include "parallel_runs.h"
#include "scenario_loading.h"
#include "scenario_run.h"
#include "summary_report.h"
#include "svg_chart.h"
#include "terminal_histogram.h"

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
            err << "propsim: " << *message << "\n";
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
        const loaded_scenario& s = scenarios[f];
        const std::string stem = std::filesystem::path(s.file).stem().string();
        for (const measure_info* m : chosen_measures(options.measure, s.input.measure)) {
            scenario_run run;
            run.file = s.file;
            run.file_index = f;
            run.stem = stem;
            run.scenario = &s.input;
            run.measure = m;
            run.holding_years = options.holding_years.value_or(s.input.holding_years);
            run.seed = seed;
            runs.push_back(std::move(run));
        }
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

// The file an existing or new path stands for, to compare two paths by: the
// device and inode of the file it names, through any links, or for a new file
// those of its folder and its name. One stat() of an existing file, where
// resolving the path's links took one readlink() for every part of it.
struct file_key {
    dev_t device = 0;
    ino_t inode = 0;
    std::string new_name;  // empty for an existing file
    auto operator<=>(const file_key&) const = default;
};

file_key file_key_of(const std::filesystem::path& p)
{
    struct stat info {};
    if (::stat(p.c_str(), &info) == 0) return {info.st_dev, info.st_ino, ""};
    const std::filesystem::path folder = p.parent_path().empty() ? "." : p.parent_path();
    if (::stat(folder.c_str(), &info) == 0)
        return {info.st_dev, info.st_ino, p.filename().string()};
    return {0, 0, std::filesystem::absolute(p).lexically_normal().string()};
}

// No two outputs may be one file, only one may be standard output, none may
// replace a scenario file, and every output must be writable where it
// points: found before the runs rather than after. True when an output takes
// standard output.
bool check_output_paths(const std::vector<planned_output>& outputs,
                        const std::vector<std::string>& inputs)
{
    if (outputs.empty()) return false;  // nothing to compare the scenario files with
    std::map<file_key, int> seen;
    for (const std::string& input : inputs) seen[file_key_of(input)] = -1;
    const planned_output* standard_output = nullptr;
    for (const planned_output& o : outputs) {
        auto resolved = resolve_output(o.name);
        if (const auto* problem = std::get_if<std::string>(&resolved)) throw bad_input(*problem);
        const output_target& target = std::get<output_target>(resolved);
        if (target.is_standard_output()) {
            if (standard_output != nullptr)
                throw bad_input(standard_output->option + " " + standard_output->name + " and " +
                                o.option + " " + o.name +
                                ": only one output can go to standard output");
            standard_output = &o;
            continue;
        }
        if (target.descriptor >= 0) continue;
        int& uses = seen[file_key_of(target.path)];
        if (uses < 0) throw bad_input("an output would replace the scenario file " + o.name);
        if (++uses == 2)
            throw bad_input(
                "two outputs would both be written to " + o.name +
                " (give the scenario files different names, or the options different files)");
    }
    return standard_output != nullptr;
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
        // With an output on standard output, the summary goes to standard error.
        std::ostream& report = check_output_paths(outputs, options.scenario_files) ? err : out;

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
            // The chart of every run's distribution needs every run's results.
            if (options.cdf_path.empty())
                std::vector<double>().swap(run.result.outputs.trial_results);
        };
        for_each_in_parallel(runs.size(), threads, 0, run_one,
                             options.warnings.quiet ? nullptr : terminal_progress());
        if (trace) trace->wait();

        report << summary_heading(seed) << summary_report(runs, terminal_takes_utf8(), threads);
        report.flush();

        // Every output complete, then the regular files renamed into place.
        std::vector<std::unique_ptr<output_stream>> streams;
        for (auto* group : {&csv_streams, &svg_streams})
            for (auto& s : *group)
                if (s) streams.push_back(std::move(s));
        if (!options.cdf_path.empty())
            streams.push_back(write_output(options.cdf_path, cdf_svg(runs)));
        if (!options.json_path.empty())
            streams.push_back(write_output(options.json_path, json_report(runs, seed)));
        if (trace_stream) streams.push_back(std::move(trace_stream));
        for (const auto& s : streams)
            if (const auto problem = s->finish()) throw std::runtime_error(*problem);
        for (const auto& s : streams)
            if (const auto problem = s->commit()) throw std::runtime_error(*problem);
        if (!streams.empty()) report << "\n";
        for (const auto& s : streams)
            if (!s->target().is_standard_output()) report << "wrote " << s->target().name << "\n";
        return exit_ok;
    } catch (const bad_input& e) {
        if (*e.what() != '\0') err << "propsim: " << e.what() << "\n";
        return exit_bad_input;
    } catch (const std::bad_alloc&) {
        err << "propsim: out of memory\n";
        return exit_out_of_memory;
    } catch (const std::exception& e) {
        err << "propsim: " << e.what() << "\n";
        return exit_failed;
    }
}

}  // namespace propsim_tools
