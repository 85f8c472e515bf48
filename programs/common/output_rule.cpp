#include "output_rule.h"

#include <algorithm>
#include <compare>
#include <filesystem>
#include <map>
#include <ostream>
#include <variant>

#include <sys/stat.h>

#include "file_io.h"

namespace propsim_tools {
namespace {

// What makes two names one file: an existing file's device and inode (so
// that links, hard links and every spelling of a path agree), else a new
// file's folder's and its name there.
struct file_identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string new_name;  // a new file's name in its folder; empty for an existing file
    auto operator<=>(const file_identity&) const = default;
};

file_identity identity_of(const std::filesystem::path& path)
{
    // One stat() of an existing file, or of a new file's folder: resolving
    // the path's links instead takes a readlink() for every part of it.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return {info.st_dev, info.st_ino, {}};
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    if (::stat(folder.c_str(), &info) == 0)
        return {info.st_dev, info.st_ino, path.filename().string()};
    return {0, 0, std::filesystem::absolute(path).lexically_normal().string()};
}

}  // namespace

output_check check_outputs(const std::vector<requested_output>& outputs,
                           const std::vector<std::string>& inputs)
{
    output_check check;
    // Without an output nothing is compared, and no input is looked at.
    if (std::all_of(outputs.begin(), outputs.end(),
                    [](const requested_output& o) { return o.path.empty(); }))
        return check;
    // Each file named so far: the input's name, or nothing for an output.
    std::map<file_identity, const std::string*> named;
    for (const std::string& input : inputs) named.emplace(identity_of(input), &input);
    const requested_output* standard_output = nullptr;
    for (const requested_output& o : outputs) {
        if (o.path.empty()) continue;
        auto resolved = resolve_output(o.path);
        if (auto* problem = std::get_if<std::string>(&resolved)) {
            check.problem = std::move(*problem);
            return check;
        }
        const output_target& target = std::get<output_target>(resolved);
        if (target.is_standard_output()) {
            if (standard_output != nullptr) {
                check.problem = standard_output->option + " " + standard_output->path + " and " +
                                o.option + " " + o.path +
                                ": only one output can go to standard output";
                return check;
            }
            standard_output = &o;
            continue;
        }
        // Another descriptor of the process's own (/dev/stderr) is written through.
        if (target.descriptor >= 0) continue;
        const auto [at, added] = named.emplace(identity_of(target.path), nullptr);
        if (added) continue;
        if (at->second != nullptr)
            check.problem =
                o.option + " " + o.path + ": the output would replace the input " + *at->second;
        else check.problem = "two outputs would both be written to " + o.path;
        return check;
    }
    check.takes_standard_output = standard_output != nullptr;
    return check;
}

std::optional<std::string> report_problem(std::ostream& report, std::string_view name)
{
    if (report.flush()) return std::nullopt;
    return "cannot write to " + std::string(name);
}

}  // namespace propsim_tools
