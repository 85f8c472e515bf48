// Reading an input file whole, and writing output files whole or not at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace propsim_tools {

struct read_failure {
    std::string message;  // "cannot read FILE: REASON"
};

std::variant<std::string, read_failure> read_text_file(const std::filesystem::path& path);

struct output_file {
    std::filesystem::path path;
    std::string content;
};

// Writes each file to a temporary file beside it and, once every one is
// complete on disk, renames them into place; on any failure it removes the
// temporary files and returns why, leaving every target as it was (short of a
// rename failing midway, which leaves earlier targets written whole).
std::optional<std::string> write_files_atomically(const std::vector<output_file>& files);

// Why a file cannot be created at `path` (its folder is missing or is not a
// folder), or nothing: a check before a long run, not a guarantee.
std::optional<std::string> output_folder_problem(const std::filesystem::path& path);

}  // namespace propsim_tools
