// The zipstats program: `zipstats 94027 00601 ... [--json FILE] [--csv FILE]`
// prints the thirteen statistics of each ZIP code.
#include <iostream>
#include <sstream>
#include <variant>
#include <vector>

#include <CLI/CLI.hpp>

#include "command_line.h"
#include "exit_status.h"
#include "file_io.h"
#include "output_rule.h"
#include "temporary_files.h"
#include "terminal_text.h"
#include "zip_report.h"

namespace {

using namespace propsim_tools;

// The codes as given, with "-" standing for those on standard input (one per
// line, or separated by spaces); false after a message when it cannot be read.
bool expand_standard_input(std::vector<std::string>& texts)
{
    std::vector<std::string> out;
    bool read_already = false;
    for (std::string& text : texts) {
        if (text != STANDARD_OUTPUT_NAME) {
            out.push_back(std::move(text));
            continue;
        }
        if (read_already) continue;  // standard input is read once
        read_already = true;
        auto input = read_standard_input();
        if (const auto* failure = std::get_if<read_failure>(&input)) {
            std::cerr << "zipstats: " << terminal_text(failure->message) << "\n";
            return false;
        }
        std::istringstream words(std::get<std::string>(input));
        for (std::string word; words >> word;) out.push_back(word);
    }
    texts = std::move(out);
    return true;
}

int look_up(std::vector<std::string>& texts, const std::string& json_path,
            const std::string& csv_path)
{
    if (!expand_standard_input(texts)) return exit_bad_input;
    std::vector<zip_code> codes;
    bool all_good = true;
    for (const std::string& text : texts) {
        auto parsed = parse_zip_code(text);
        if (const auto* problem = std::get_if<std::string>(&parsed)) {
            std::cerr << "zipstats: " << terminal_text(*problem) << "\n";
            all_good = false;
        } else {
            codes.push_back(std::get<zip_code>(parsed));
        }
    }
    const output_check outputs = check_outputs({{"--json", json_path}, {"--csv", csv_path}}, {});
    if (outputs.problem) {
        std::cerr << "zipstats: " << terminal_text(*outputs.problem) << "\n";
        all_good = false;
    }
    if (!all_good) return exit_bad_input;

    std::vector<zip_statistics> results;
    results.reserve(codes.size());
    for (const zip_code& code : codes) results.push_back(look_up_zip(code));
    // With an output on standard output, the statistics go to standard error.
    std::ostream& report = outputs.takes_standard_output ? std::cerr : std::cout;
    report << zip_text_report(results);
    if (const auto problem = report_problem(
            report, outputs.takes_standard_output ? "standard error" : "standard output")) {
        std::cerr << "zipstats: " << terminal_text(*problem) << "\n";
        return exit_failed;
    }
    std::vector<output_file> files;
    if (!json_path.empty()) files.push_back({json_path, zip_json_report(results)});
    if (!csv_path.empty()) files.push_back({csv_path, zip_csv_report(results)});
    if (const auto problem = write_outputs(files)) {
        std::cerr << "zipstats: " << terminal_text(*problem) << "\n";
        return exit_failed;
    }
    return exit_ok;
}

// The command line, parsed and carried out.
int run_command_line(int argc, char** argv)
{
    CLI::App app{"Prints the thirteen statistics of each ZIP area, by output name.", "zipstats"};
    use_program_messages(app);
    app.set_version_flag("--version", std::string("zipstats ") + ZIPSTATS_PROGRAM_VERSION);
    std::vector<std::string> texts;
    std::string json_path, csv_path;
    app.add_option("codes", texts,
                   "ZIP codes, 1 to 5 digits each (00601 and 601 are the same); - reads them from "
                   "standard input, one per line or separated by spaces")
        ->required();
    app.add_option("--json", json_path,
                   "Also write the statistics to this JSON file (- for standard output)");
    app.add_option("--csv", csv_path,
                   "Also write the statistics to this CSV file (- for standard output)");
    app.footer(
        "A missing statistic prints as n/a. With an output on standard output, the statistics "
        "print on standard error.\n" +
        std::string(exit_status_help));
    if (const auto status = parse_command_line(app, argc, argv)) return *status;
    remove_temporary_files_on_signals();
    return run_program("zipstats", [&] { return look_up(texts, json_path, csv_path); });
}

}  // namespace

// Building the command line allocates too: out of memory there is reported
// like anywhere else.
int main(int argc, char** argv)
{
    return propsim_tools::run_program("zipstats", [&] { return run_command_line(argc, argv); });
}
