#include "run_command.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <ostream>
#include <stdexcept>
#include <utility>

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

// Every file is read before any run starts; every bad one is reported.
std::vector<loaded_scenario> load_scenarios(const std::vector<std::string>& files,
                                            const warning_policy& policy, std::ostream& err)
{
    std::vector<loaded_scenario> loaded;
    bool all_good = true;
    for (const std::string& file : files) {
        auto result = load_scenario_file(file);
        if (const auto* message = std::get_if<std::string>(&result)) {
            err << "propsim: " << *message << "\n";
            all_good = false;
            continue;
        }
        checked_scenario& checked = std::get<checked_scenario>(result);
        if (!report_warnings(file, checked.warnings, policy, err)) {
            all_good = false;
            continue;
        }
        loaded.push_back({file, std::move(checked.scenario)});
    }
    if (!all_good) throw bad_input("");
    return loaded;
}

std::vector<scenario_run> plan_runs(const std::vector<loaded_scenario>& scenarios,
                                    const run_options& options, std::uint32_t seed)
{
    std::vector<scenario_run> runs;
    for (std::size_t f = 0; f < scenarios.size(); ++f) {
        const loaded_scenario& s = scenarios[f];
        for (const measure_info* m : chosen_measures(options.measure, s.input.measure)) {
            scenario_run run;
            run.file = s.file;
            run.file_index = f;
            run.stem = std::filesystem::path(s.file).stem().string();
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

// The file an existing or new path stands for, to compare two paths by.
std::filesystem::path file_key(const std::filesystem::path& p)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(p, error);
    return error ? std::filesystem::absolute(p).lexically_normal() : canonical;
}

// No two outputs may be one file, only one may be standard output, none may
// replace a scenario file, and every output must be writable where it
// points: found before the runs rather than after. True when an output takes
// standard output.
bool check_output_paths(const std::vector<planned_output>& outputs,
                        const std::vector<std::string>& inputs)
{
    std::map<std::filesystem::path, int> seen;
    for (const std::string& input : inputs) seen[file_key(input)] = -1;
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
        int& uses = seen[file_key(target.path)];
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

}  // namespace

int run_command(const run_options& options, std::ostream& out, std::ostream& err)
{
    try {
        if (!options.measure.empty() && options.measure != "all" &&
            find_measure(options.measure) == nullptr)
            throw bad_input("--measure: " + unknown_measure_message(options.measure, "all"));
        const std::vector<loaded_scenario> scenarios =
            load_scenarios(options.scenario_files, options.warnings, err);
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

        const unsigned threads = options.threads > 0 ? options.threads : default_thread_count();
        simulate_runs(runs, threads, !options.trace_path.empty(),
                      options.warnings.quiet ? nullptr : terminal_progress());

        std::vector<output_file> files;
        for (const planned_output& o : csv_outputs)
            files.push_back({o.name, trial_results_csv(runs[o.run].result.outputs)});
        for (const planned_output& o : svg_outputs)
            files.push_back({o.name, histogram_svg(runs[o.run])});
        if (!options.cdf_path.empty()) files.push_back({options.cdf_path, cdf_svg(runs)});
        if (!options.json_path.empty())
            files.push_back({options.json_path, json_report(runs, seed)});
        if (!options.trace_path.empty()) {
            std::string trace;
            for (scenario_run& run : runs) trace += std::exchange(run.result.trace, {});
            files.push_back({options.trace_path, std::move(trace)});
        }

        report << summary_heading(seed) << summary_report(runs, terminal_takes_utf8());
        report.flush();
        if (const auto problem = write_outputs(files)) {
            err << "propsim: " << *problem << "\n";
            return exit_failed;
        }
        if (!files.empty()) report << "\n";
        for (const output_file& f : files)
            if (f.name != STANDARD_OUTPUT_NAME) report << "wrote " << f.name << "\n";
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
