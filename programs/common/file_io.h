// Reading an input file, bounded in size, and writing outputs: a regular file
// whole or not at all, anything else (a FIFO, a device, standard output)
// written through in one pass, never replaced.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace propsim_tools {

// The largest input file read: a scenario is a few KB.
inline constexpr std::size_t INPUT_SIZE_LIMIT = 16u << 20;

struct read_failure {
    std::string message;  // "cannot read FILE: REASON"
};

// Why an input of more than `limit` bytes is refused: "it is larger than
// 16 MiB, the most read from one input".
std::string too_large_reason(std::size_t limit = INPUT_SIZE_LIMIT);

// The whole file, up to `limit` bytes: a larger regular file is refused by
// its size before reading, a stream as soon as it passes the limit.
std::variant<std::string, read_failure> read_text_file(const std::filesystem::path& path,
                                                       std::size_t limit = INPUT_SIZE_LIMIT);

// Standard input whole, up to `limit` bytes.
std::variant<std::string, read_failure> read_standard_input(std::size_t limit = INPUT_SIZE_LIMIT);

// The name standing for standard output wherever an output is named.
inline constexpr std::string_view STANDARD_OUTPUT_NAME = "-";

// Where a named output goes.
struct output_target {
    enum class kind {
        replaced_whole,  // a regular file or a new one: a complete copy renamed over it
        written_through  // a FIFO, a device, a socket, standard output: written in place
    };
    kind how = kind::replaced_whole;
    std::string name;            // as given, for messages
    std::filesystem::path path;  // the file written: a symlink's final target
    int descriptor = -1;         // written through an open descriptor (standard output)
    bool is_standard_output() const { return descriptor == 1; }
    // For messages: the name given, "standard output" for "-".
    std::string display_name() const
    {
        return name == STANDARD_OUTPUT_NAME ? "standard output" : name;
    }
};

// Where `name` leads ("-" is standard output; a symlink leads to its final
// target), or why nothing can be written there: a folder, a folder that does
// not exist. A check before a long run, not a guarantee.
std::variant<output_target, std::string> resolve_output(const std::string& name);

// Why nothing can be written at `name`, or nothing.
std::optional<std::string> output_folder_problem(const std::string& name);

// One output being written. A regular file goes to a temporary file beside
// it, renamed over it by commit() (keeping the permission bits of the file it
// replaces); anything else is written straight through. Destroyed without
// commit(), it leaves a regular file as it was.
class output_stream {
public:
    // Opens the output; on failure, the message says why.
    static std::variant<std::unique_ptr<output_stream>, std::string> open(
        const output_target& target);
    ~output_stream();
    output_stream(const output_stream&) = delete;
    output_stream& operator=(const output_stream&) = delete;

    // False once any write has failed (the first failure's message is kept).
    bool write(std::string_view bytes);
    // Completes the bytes on disk (or flushes them through); the rename waits
    // for commit(), so that several outputs are renamed only once every one is
    // complete. Returns why it failed, or nothing.
    std::optional<std::string> finish();
    // Renames a regular file's complete copy into place.
    std::optional<std::string> commit();

    const output_target& target() const { return target_; }

private:
    output_stream(output_target target, int fd, std::string temporary);
    output_target target_;
    int fd_;
    std::string temporary_;  // empty when written through
    std::optional<std::string> failure_;
    bool committed_ = false;
};

struct output_file {
    std::string name;  // a path, or "-" for standard output
    std::string content;
};

// Writes every output: regular files whole or not at all (temporary copies
// beside them, all renamed once every output is complete), anything else
// written through. On failure, returns why, and no regular file has changed
// (short of a rename failing midway, which leaves earlier ones written whole).
std::optional<std::string> write_outputs(const std::vector<output_file>& files);

}  // namespace propsim_tools
