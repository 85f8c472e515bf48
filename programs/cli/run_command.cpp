#include "run_command.h"

#include <algorithm>
#include <atomic>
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

// The batch's files, read on the threads of the runs: a file's runs start
// as soon as it is read and they are planned, while later files are still
// being read, so that the threads that start last begin with runs. The files
// are reported on, in the order given, once every one is read.
class batch_reading {
public:
    // `runs` holds runs_per_file(options) runs for each file, in the files'
    // order; each file's are planned as it is read.
    batch_reading(const run_options& options, std::uint32_t seed, std::vector<scenario_run>& runs)
        : options_(options),
          seed_(seed),
          runs_(runs),
          results_(options.scenario_files.size()),
          read_(options.scenario_files.size()),
          left_(options.scenario_files.size())
    {
    }

    static std::size_t runs_per_file(const run_options& options)
    {
        return options.measure == "all" ? all_measures.size() : 1;
    }

    // Reads file f and plans its runs; true for the last file read.
    bool read(std::size_t f)
    {
        struct marked_read {
            std::atomic<bool>& read;
            ~marked_read()
            {
                read.store(true, std::memory_order_release);
                read.notify_all();
            }
        };
        {
            const marked_read mark{read_[f]};  // also when reading throws: nothing waits forever
            const std::string& file = options_.scenario_files[f];
            results_[f] = std::make_unique<scenario_load_result>(load_scenario_file(file));
            if (auto* checked = std::get_if<checked_scenario>(&*results_[f])) {
                std::vector<scenario_run> planned = runs_of_file(
                    file, f, checked->scenario, options_.measure, options_.holding_years, seed_);
                std::move(planned.begin(), planned.end(),
                          runs_.begin() + static_cast<std::ptrdiff_t>(f * planned.size()));
            }
        }
        return left_.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }

    // Waits until file f has been read: false when it could not be.
    bool wait_for(std::size_t f) const
    {
        read_[f].wait(false, std::memory_order_acquire);
        return results_[f] && std::holds_alternative<checked_scenario>(*results_[f]);
    }

    // Every bad file reported, and every file's warnings, in the order
    // given; bad_input when a file is refused. Once every file is read.
    void report(std::ostream& err) const
    {
        bool all_good = true;
        for (std::size_t i = 0; i < results_.size(); ++i) {
            const auto& result = *results_[i];
            if (const auto* message = std::get_if<std::string>(&result)) {
                err << "propsim: " << terminal_text(*message) << "\n";
                all_good = false;
            } else if (!report_warnings(options_.scenario_files[i],
                                        std::get<checked_scenario>(result).warnings,
                                        options_.warnings, err)) {
                all_good = false;
            }
        }
        if (!all_good) throw bad_input("");
    }

    // The files read, handed over whole once the batch is done with them.
    std::vector<std::unique_ptr<scenario_load_result>> take_files() { return std::move(results_); }

private:
    const run_options& options_;
    std::uint32_t seed_;
    std::vector<scenario_run>& runs_;
    // Each file's made by the thread that reads it: the 5 KB of a loaded
    // scenario, held in place for every file, were a fresh page or more a
    // file for the main thread to fault in before the first run started.
    std::vector<std::unique_ptr<scenario_load_result>> results_;
    std::vector<std::atomic<bool>> read_;  // file i read, its runs planned
    std::atomic<std::size_t> left_;        // files not yet read
};

// Opened once every file is read and every output checked, or closed for
// good when one is refused: a run writes its outputs, and reports its own
// failure, only once it is open, so that a bad file or output is reported
// first and alone, as though no run had started.
class output_gate {
public:
    void open() { settle(OPEN); }
    void refuse() { settle(REFUSED); }
    bool is_open() const { return state_.load(std::memory_order_acquire) == OPEN; }

    // Waits until it is opened or refused; true when opened.
    bool wait() const
    {
        state_.wait(WAITING, std::memory_order_acquire);
        return is_open();
    }

private:
    static constexpr int WAITING = 0, OPEN = 1, REFUSED = 2;
    void settle(int state)
    {
        state_.store(state, std::memory_order_release);
        state_.notify_all();
    }
    std::atomic<int> state_{WAITING};
};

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

// The trial results of the last run this thread made whose results nothing
// reads after its summary and per-run outputs: the next run on the thread
// writes its own into them.
thread_local std::vector<double> spare_trial_results;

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

// A finished batch's runs and the files they point into. The process ends
// once its batch is written, and giving back a batch's thousands of blocks
// one at a time only delays that, so the last batch is kept, reachable, for
// the process's end to take back at once; a process that makes several,
// one after another, frees each batch as the next one ends.
void keep_until_exit(std::vector<scenario_run> runs,
                     std::vector<std::unique_ptr<scenario_load_result>> files)
{
    struct finished_batch {
        std::vector<scenario_run> runs;
        std::vector<std::unique_ptr<scenario_load_result>> files;
    };
    static auto* const kept = new finished_batch;  // never freed, always reachable
    kept->runs = std::move(runs);
    kept->files = std::move(files);
}

}  // namespace

int run_command(const run_options& options, std::ostream& out, std::ostream& err)
{
    try {
        if (!options.measure.empty() && options.measure != "all" &&
            find_measure(options.measure) == nullptr)
            throw bad_input("--measure: " + unknown_measure_message(options.measure, "all"));
        const unsigned threads = options.threads > 0 ? options.threads : default_thread_count();
        const std::uint32_t seed = options.seed.value_or(propsim_clock_seed());
        const std::vector<std::string>& files = options.scenario_files;
        const std::size_t per_file = batch_reading::runs_per_file(options);
        // The pass's threads come up while its runs' list is made: a
        // thread each for its files and runs at most.
        const std::size_t steps = files.size() * (1 + per_file);
        start_kept_threads(static_cast<unsigned>(std::min<std::size_t>(threads, steps)));
        std::vector<scenario_run> runs(files.size() * per_file);
        for (std::size_t i = 0; i < runs.size(); ++i) runs[i].file_index = i / per_file;
        batch_reading reading(options, seed, runs);
        output_gate gate;

        // Each run's outputs are written as it ends and its trial results
        // handed to its thread's next run then, so that a batch holds only
        // what its summary and JSON need; the trace goes out in run order
        // while they run.
        std::vector<planned_output> csv_outputs, svg_outputs;
        bool report_on_error = false;
        std::unique_ptr<output_stream> trace_stream;
        std::optional<background_trace> trace;
        std::vector<std::unique_ptr<output_stream>> csv_streams(runs.size());
        std::vector<std::unique_ptr<output_stream>> svg_streams(runs.size());
        std::vector<const planned_output*> csv_of(runs.size()), svg_of(runs.size());

        // Once the last file is read: the files reported on, every output
        // planned and checked, the trace started.
        const auto after_reading = [&] {
            reading.report(err);
            csv_outputs = per_run_outputs("--csv", options.csv_path, runs, options);
            svg_outputs = per_run_outputs("--svg", options.svg_path, runs, options);
            std::vector<planned_output> outputs = csv_outputs;
            outputs.insert(outputs.end(), svg_outputs.begin(), svg_outputs.end());
            if (!options.json_path.empty()) outputs.push_back({"--json", options.json_path, 0});
            if (!options.trace_path.empty()) outputs.push_back({"--trace", options.trace_path, 0});
            if (!options.cdf_path.empty()) outputs.push_back({"--cdf", options.cdf_path, 0});
            if (!options.xlsx_path.empty()) outputs.push_back({"--xlsx", options.xlsx_path, 0});
            // With an output on standard output, the summary goes to standard error.
            report_on_error = check_output_paths(outputs, files);
            if (!options.trace_path.empty()) trace_stream = open_output(options.trace_path);
            if (trace_stream) trace.emplace(runs, *trace_stream);
            for (const planned_output& o : csv_outputs) csv_of[o.run] = &o;
            for (const planned_output& o : svg_outputs) svg_of[o.run] = &o;
        };

        // The summary's tables are made on the runs' threads as the runs end.
        summary_builder summary(runs, terminal_takes_utf8());
        const bool writes_each_run = !options.csv_path.empty() || !options.svg_path.empty();
        std::atomic<std::size_t> runs_done{0};
        const auto run_one = [&](std::size_t i) {
            scenario_run& run = runs[i];
            if (!reading.wait_for(run.file_index)) return;  // reported once all are read
            try {
                run.result = run_simulation(
                    {run.scenario, run.measure->number, run.holding_years, run.seed, false},
                    std::move(spare_trial_results));
                run.summary = summarise_run(run.result, *run.measure, run.scenario->discount_rate);
            } catch (...) {
                if (gate.wait()) throw;
                return;  // the file or output refused is what is reported
            }
            if (writes_each_run && !gate.wait()) return;
            if (csv_of[i] != nullptr)
                csv_streams[i] =
                    write_output(csv_of[i]->name, trial_results_csv(run.result.outputs));
            if (svg_of[i] != nullptr)
                svg_streams[i] = write_output(svg_of[i]->name, histogram_svg(run));
            // The chart of every run's distribution and the workbook need
            // every run's results.
            if (options.cdf_path.empty() && options.xlsx_path.empty())
                spare_trial_results = std::exchange(run.result.outputs.trial_results, {});
            summary.run_ended(i);
            runs_done.fetch_add(1, std::memory_order_relaxed);
        };
        // The files first, then the runs: a run's file has been taken by the
        // time the run is.
        const auto step = [&](std::size_t k) {
            if (k >= files.size()) return run_one(k - files.size());
            try {
                if (reading.read(k)) {
                    after_reading();
                    gate.open();
                }
            } catch (...) {
                gate.refuse();
                throw;
            }
        };
        // Progress is shown once the files have been reported on.
        const progress_report runs_progress =
            options.warnings.quiet ? nullptr : terminal_progress();
        progress_report progress;
        if (runs_progress)
            progress = [&](std::size_t, std::size_t) {
                const std::size_t done = runs_done.load();
                if (gate.is_open() && done > 0) runs_progress(done, runs.size());
            };
        for_each_in_parallel(steps, threads, 0, step, progress);
        if (trace) trace->wait();

        std::ostream& report = report_on_error ? err : out;
        const auto report_complete = [&] {
            const auto problem =
                report_problem(report, report_on_error ? "standard error" : "standard output");
            if (problem) throw std::runtime_error(*problem);
        };

        // A summary lost is a failure: no output is put in place without it.
        report << summary_heading(seed);
        summary.write(report, threads);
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
        keep_until_exit(std::move(runs), reading.take_files());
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
