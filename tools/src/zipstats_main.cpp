// The zipstats program: `zipstats 94027 00601 ... [--json FILE] [--csv FILE]`
// prints the thirteen statistics of each ZIP code.
#include <iostream>
#include <variant>
#include <vector>

#include <CLI/CLI.hpp>

#include "exit_status.h"
#include "file_io.h"
#include "zip_report.h"

int main(int argc, char** argv)
{
    using namespace propsim_tools;
    CLI::App app{"Prints the thirteen statistics of each ZIP area, by output name.", "zipstats"};
    std::vector<std::string> texts;
    std::string json_path, csv_path;
    app.add_option("codes", texts, "ZIP codes, 1 to 5 digits each (00601 and 601 are the same)")
        ->required();
    app.add_option("--json", json_path, "Also write the statistics to this JSON file");
    app.add_option("--csv", csv_path, "Also write the statistics to this CSV file");
    app.footer(
        "A missing statistic prints as n/a. Exit status: 0 done, 1 an output could not be written, "
        "2 bad input.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : exit_bad_input;
    }

    std::vector<zip_code> codes;
    bool all_good = true;
    for (const std::string& text : texts) {
        auto parsed = parse_zip_code(text);
        if (const auto* problem = std::get_if<std::string>(&parsed)) {
            std::cerr << "zipstats: " << *problem << "\n";
            all_good = false;
        } else {
            codes.push_back(std::get<zip_code>(parsed));
        }
    }
    if (json_path == csv_path && !json_path.empty()) {
        std::cerr << "zipstats: --json and --csv name the same file\n";
        all_good = false;
    }
    for (const std::string* path : {&json_path, &csv_path}) {
        if (path->empty()) continue;
        if (const auto problem = output_folder_problem(*path)) {
            std::cerr << "zipstats: " << *problem << "\n";
            all_good = false;
        }
    }
    if (!all_good) return exit_bad_input;

    std::vector<zip_statistics> results;
    for (const zip_code& code : codes) results.push_back(look_up_zip(code));
    std::cout << zip_text_report(results);
    std::vector<output_file> files;
    if (!json_path.empty()) files.push_back({json_path, zip_json_report(results)});
    if (!csv_path.empty()) files.push_back({csv_path, zip_csv_report(results)});
    if (const auto problem = write_files_atomically(files)) {
        std::cerr << "zipstats: " << *problem << "\n";
        return exit_failed;
    }
    return exit_ok;
}
