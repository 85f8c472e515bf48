// zipstats_table_converter: turns the area table's CSV into the C++ source of
// the library's constant table. Run by the build; on a bad table it prints
// FILE:LINE: problem and exits non-zero, so that the build stops there.
//
//     zipstats_table_converter [--rows N] INPUT.csv OUTPUT.cpp
#include "area_table_csv.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int FAILURE = 1;

struct arguments {
    std::optional<std::size_t> required_rows;
    std::string input;
    std::string output;
};

std::optional<arguments> parse_arguments(int argc, char** argv)
{
    arguments parsed;
    std::vector<std::string_view> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--rows" && i + 1 < argc) {
            const std::string_view count = argv[++i];
            std::size_t rows = 0;
            const auto [end, error] =
                std::from_chars(count.data(), count.data() + count.size(), rows);
            if (error != std::errc() || end != count.data() + count.size()) return std::nullopt;
            parsed.required_rows = rows;
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) return std::nullopt;
    parsed.input = positional[0];
    parsed.output = positional[1];
    return parsed;
}

std::optional<std::string> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

bool write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<arguments> args = parse_arguments(argc, argv);
    if (!args) {
        std::cerr << "usage: zipstats_table_converter [--rows N] INPUT.csv OUTPUT.cpp\n";
        return FAILURE;
    }
    const std::optional<std::string> text = read_file(args->input);
    if (!text) {
        std::cerr << args->input << ": cannot be read\n";
        return FAILURE;
    }
    const zipstats_tools::parse_result parsed =
        zipstats_tools::parse_area_table(*text, args->required_rows);
    if (const auto* error = std::get_if<zipstats_tools::table_error>(&parsed)) {
        std::cerr << args->input << ':' << error->line << ": " << error->problem << '\n';
        return FAILURE;
    }
    const std::string csv_name = std::filesystem::path(args->input).filename().string();
    const std::string source = zipstats_tools::area_table_source(
        std::get<std::vector<zipstats_tools::area_row>>(parsed), csv_name);
    if (!write_file(args->output, source)) {
        std::cerr << args->output << ": cannot be written\n";
        return FAILURE;
    }
    return 0;
}
