// The propsim program: `propsim run SCENARIO.json [more.json ...] [options]`.
// Only the command line is here; run_command does the work.
#include <iostream>

#include <CLI/CLI.hpp>

#include "command_line.h"
#include "expand_command.h"
#include "init_command.h"
#include "measures.h"
#include "output_rule.h"
#include "parallel_runs.h"
#include "proforma_command.h"
#include "propsim.h"
#include "report_command.h"
#include "run_command.h"
#include "scenario_fields.h"
#include "serve_module.h"

#include "sensitivity_command.h"
#include "solve_command.h"
#include "temporary_files.h"

namespace {

void add_warning_flags(CLI::App* command, propsim_tools::warning_policy& policy)
{
    command->add_flag("--strict", policy.strict,
                      "Refuse a file with a plausibility warning (exit status 2)");
    command->add_flag("--quiet", policy.quiet, "Show no plausibility warnings and no progress");
}

void add_holding_years_option(CLI::App* command, std::optional<int>& holding_years)
{
    propsim_tools::add_whole_number_option(
        command, "--holding-years", 1, PROPSIM_YEAR_COUNT,
        [&](std::int64_t n) { holding_years = static_cast<int>(n); },
        "Year of sale, overriding each file's own");
}

// The command line, parsed and carried out.
int run_command_line(int argc, char** argv)
{
    using namespace propsim_tools;
    keep_threads_between_passes();
    CLI::App app{"Evaluates income-property scenarios under uncertainty: " +
                     std::to_string(PROPSIM_TRIAL_COUNT) + " shocked trials per run.",
                 "propsim"};
    use_program_messages(app);
    app.set_version_flag("--version", std::string("propsim ") + propsim_version_string());
    app.require_subcommand(1);

    run_options options;
    CLI::App* run =
        app.add_subcommand("run", "Simulate scenario files and print a summary of each.");
    run->add_option("scenarios", options.scenario_files,
                    "Scenario files (JSON); several run in parallel")
        ->required();
    std::string measure_names;
    for (const measure_info& m : all_measures) measure_names += std::string(m.name) + ", ";
    run->add_option("--measure", options.measure,
                    measure_names + measure_number_range() + ", or all (the " +
                        std::to_string(all_measures.size()) +
                        " with one seed); default: the file's own, else " +
                        std::string(find_measure(default_measure)->name));
    add_whole_number_option(
        run, "--seed", 0, UINT32_MAX,
        [&](std::int64_t n) { options.seed = static_cast<std::uint32_t>(n); },
        "Seed of the random shocks, 0 to 4294967295; default: the clock (printed)");
    add_holding_years_option(run, options.holding_years);
    run->add_option("--json", options.json_path,
                    "Write every run's figures and inputs to this JSON file");
    run->add_option("--csv", options.csv_path,
                    "Write each run's sorted trial results to CSV (one file per run)");
    run->add_option("--svg", options.svg_path,
                    "Write each run's histogram chart to SVG (one file per run)");
    run->add_option("--cdf", options.cdf_path,
                    "Draw every run's cumulative distribution on one SVG chart");
    run->add_option("--xlsx", options.xlsx_path,
                    "Write every run's summary and sorted trial results to one workbook");
    run->add_option("--trace", options.trace_path,
                    "Write the trace lines to this file; default: discarded");
    add_whole_number_option(
        run, "--threads", 1, 1024,
        [&](std::int64_t n) { options.threads = static_cast<unsigned>(n); },
        "Runs at once; default: one per core");
    run->footer(
        "With several files or --measure all, --csv out.csv and --svg out.svg name one file per "
        "run:\n"
        "out-STEM-MEASURE.csv, STEM being the scenario file's name without extension.\n"
        "An output named - goes to standard output (one at most), and the summary to standard "
        "error.\n" +
        std::string(exit_status_help));

    std::string expand_file, expand_output;
    CLI::App* expand = app.add_subcommand(
        "expand",
        "Write a scenario file with every series as its 30 numbers and loan_amount given.");
    expand->add_option("scenario", expand_file, "Scenario file (JSON)")->required();
    expand->add_option("-o,--output", expand_output,
                       "Write it to this file rather than standard output (- for standard output)");

    std::string init_output;
    CLI::App* init = app.add_subcommand(
        "init", "Write a starter property file, commented, that runs as it stands.");
    init->add_option("file", init_output,
                     "Write it to this new file rather than standard output (- for standard "
                     "output)");

    proforma_options proforma_settings;
    CLI::App* proforma = app.add_subcommand(
        "proforma", "Print the base case without shocks year by year, and its NPV and IRR.");
    proforma->add_option("scenario", proforma_settings.scenario_file, "Scenario file (JSON)")
        ->required();
    proforma->add_option("--measure", proforma_settings.measure,
                         "The measure whose side (after or before tax) is valued, a name or " +
                             measure_number_range() + "; default: the file's own, else " +
                             std::string(find_measure(default_measure)->name));
    add_holding_years_option(proforma, proforma_settings.holding_years);
    proforma->add_option("--json", proforma_settings.json_path,
                         "Write every series of all 30 years to this JSON file (- for standard "
                         "output)");
    proforma->add_option("--csv", proforma_settings.csv_path,
                         "Write them to this CSV file, a row per year (- for standard output)");
    proforma->add_option("--xlsx", proforma_settings.xlsx_path,
                         "Write the pro forma of the holding period and its measures to this "
                         "workbook (- for standard output)");

    report_options report_settings;
    CLI::App* report = app.add_subcommand(
        "report",
        "Write one scenario file's inputs, summary, charts, pro forma and sensitivity as one "
        "self-contained HTML file, for screen and print.");
    report->add_option("scenario", report_settings.scenario_file, "Scenario file (JSON)")
        ->required();
    report->add_option("-o,--output", report_settings.output_path,
                       "Write the report to this file; default: standard output");
    report->add_option(
        "--measure", report_settings.measure,
        "The measure (a name or " + measure_number_range() + "); default: the file's own");
    add_whole_number_option(
        report, "--seed", 0, UINT32_MAX,
        [&](std::int64_t n) { report_settings.seed = static_cast<std::uint32_t>(n); },
        "Seed of the run and of the sensitivity, 0 to 4294967295; default: the clock. The date "
        "shown is SOURCE_DATE_EPOCH's where it is set");
    report->add_option("--paper", report_settings.paper,
                       "The paper it is laid out for in print, a4 or letter; default a4");

    CLI::App* fields =
        app.add_subcommand("fields", "List the fields of a scenario file, with their meaning.");
    bool markdown = false;
    fields->add_flag("--markdown", markdown, "As a Markdown table, as the README shows it");
    serve_options serve_with;
    CLI::App* serve = app.add_subcommand(
        "serve", "Serve the page and the JSON API on a local web server until Ctrl-C.");
    serve->add_option("--host", serve_with.host,
                      "Address to listen on; default 127.0.0.1, this machine only");
    add_whole_number_option(
        serve, "--port", 0, 65535, [&](std::int64_t n) { serve_with.port = static_cast<int>(n); },
        "Port to listen on; 0: a free one; default 8080");
    add_whole_number_option(
        serve, "--simulations", 1, 1024,
        [&](std::int64_t n) { serve_with.simulations = static_cast<unsigned>(n); },
        "Requests simulating at once; default: one per core");
    add_whole_number_option(
        serve, "--queue", 0, 4096,
        [&](std::int64_t n) { serve_with.queue = static_cast<unsigned>(n); },
        "Requests waiting for a simulation, at most; past it 503; default 64");

    sensitivity_options sensitivity_settings;
    CLI::App* sensitivity = app.add_subcommand(
        "sensitivity",
        "Move every input down and up alone, all with one seed, and rank the inputs by the swing "
        "of the mean: a property description's amounts by a relative change, its rates and "
        "shares by points, its years by one.");
    sensitivity->add_option("scenario", sensitivity_settings.scenario_file, "Scenario file (JSON)")
        ->required();
    sensitivity->add_option(
        "--measure", sensitivity_settings.measure,
        "The measure (a name or " + measure_number_range() + "); default: the file's own");
    add_whole_number_option(
        sensitivity, "--seed", 0, UINT32_MAX,
        [&](std::int64_t n) { sensitivity_settings.seed = static_cast<std::uint32_t>(n); },
        "Seed of every run, 0 to 4294967295; default: the clock (printed)");
    add_number_option(
        sensitivity, "--change", [&](double change) { sensitivity_settings.change = change; },
        "Relative change of each amount (of every input of a library-level file), 0 to 1; "
        "default 0.1");
    add_number_option(
        sensitivity, "--points", [&](double points) { sensitivity_settings.points = points; },
        "Absolute change of a property description's rates and shares, 0 to 1; default 0.01 "
        "(one percentage point)");
    sensitivity->add_option("--json", sensitivity_settings.json_path,
                            "Write the figures to this JSON file (- for standard output)");
    sensitivity->add_option("--csv", sensitivity_settings.csv_path,
                            "Write the table to this CSV file (- for standard output)");
    sensitivity->add_option("--svg", sensitivity_settings.svg_path,
                            "Write the tornado chart to this SVG file (- for standard output)");
    sensitivity->add_option("--xlsx", sensitivity_settings.xlsx_path,
                            "Write the table to this workbook (- for standard output)");
    add_whole_number_option(
        sensitivity, "--threads", 1, 1024,
        [&](std::int64_t n) { sensitivity_settings.threads = static_cast<unsigned>(n); },
        "Runs at once; default: one per core");

    solve_options solve_settings;
    CLI::App* solve = app.add_subcommand(
        "solve",
        "Find the value of one input at which a statistic of the outcome reaches a target, every "
        "run with one seed.");
    solve->add_option("scenario", solve_settings.scenario_file, "Scenario file (JSON)")->required();
    solve
        ->add_option("--vary", solve_settings.vary,
                     "The input: a number of the file by its keys joined by dots, such as "
                     "purchase_price, loan.rate or gross_income.start")
        ->required();
    solve
        ->add_option("--target", solve_settings.target,
                     "STAT=VALUE, STAT being mean or P1 to P99: P20=0.09 is the value at which "
                     "80% of the trials reach 0.09")
        ->required();
    solve->add_option(
        "--measure", solve_settings.measure,
        "The measure (a name or " + measure_number_range() + "); default: the file's own");
    add_whole_number_option(
        solve, "--seed", 0, UINT32_MAX,
        [&](std::int64_t n) { solve_settings.seed = static_cast<std::uint32_t>(n); },
        "Seed of every run, 0 to 4294967295; default: the clock (printed)");
    solve->add_flag("--json", solve_settings.json,
                    "Print {input, value, statistic, target, achieved, runs, bracket, tolerance, "
                    "measure, seed} as JSON instead");
    add_whole_number_option(
        solve, "--threads", 1, 1024,
        [&](std::int64_t n) { solve_settings.threads = static_cast<unsigned>(n); },
        "Runs at once; default: one per core (the answer is the same for any number)");
    solve->footer(
        "The search steps outward from the file's own value (up to 100 times its size either\n"
        "way for an amount, 1 either way for a rate) until the statistic crosses the target,\n"
        "then narrows the bracket to within 1 for an amount and 1e-6 for a rate. A field at the\n"
        "top of the file is a rate when its unit (propsim fields) is a rate or a factor, and\n"
        "moves by whole steps when it is a whole number (holding_years, say); a number of a\n"
        "series rule takes its series' unit (a growth is a rate); one inside a block\n"
        "(loan.rate) is a rate when the file's value is below 1 in size. The value printed is\n"
        "the bracket's end at which the statistic is at least the target. No crossing in the\n"
        "range, or a statistic that does not move one way, is bad input.\n" +
        std::string(exit_status_help));

    add_warning_flags(run, options.warnings);
    add_warning_flags(solve, solve_settings.warnings);
    add_warning_flags(proforma, proforma_settings.warnings);
    add_warning_flags(sensitivity, sensitivity_settings.warnings);
    add_warning_flags(report, report_settings.warnings);

    if (const auto status = parse_command_line(app, argc, argv)) return *status;
    // The server stops on these signals by itself, and writes no file.
    if (!*serve) remove_temporary_files_on_signals();
    return run_program("propsim", [&] {
        if (*sensitivity) return sensitivity_command(sensitivity_settings, std::cout, std::cerr);
        if (*solve) return solve_command(solve_settings, std::cout, std::cerr);
        if (*report) return report_command(report_settings, std::cout, std::cerr);
        if (*proforma) return proforma_command(proforma_settings, std::cout, std::cerr);
        if (*expand) return expand_command(expand_file, expand_output, std::cout, std::cerr);
        if (*init) return init_command(init_output, std::cout, std::cerr);
        if (*fields) {
            std::cout << (markdown ? fields_markdown() : fields_text());
            if (const auto problem = report_problem(std::cout, "standard output")) {
                std::cerr << "propsim: " << *problem << "\n";
                return exit_failed;
            }
            return exit_ok;
        }
        if (*serve) return serve_from_module(serve_with, std::cout, std::cerr);
        return run_command(options, std::cout, std::cerr);
    });
}

}  // namespace

// Building the command line allocates too: out of memory there is reported
// like anywhere else.
int main(int argc, char** argv)
{
    return propsim_tools::run_program("propsim", [&] { return run_command_line(argc, argv); });
}
