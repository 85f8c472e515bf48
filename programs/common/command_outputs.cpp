#include "command_outputs.h"

#include <filesystem>
#include <ostream>
#include <set>

#include "exit_status.h"
#include "file_io.h"

namespace propsim_tools {
namespace {

// Whether the output named `path` is standard output ("-", /dev/stdout).
bool is_standard_output(const std::string& path)
{
    const auto target = resolve_output(path);
    const auto* t = std::get_if<output_target>(&target);
    return t != nullptr && t->is_standard_output();
}

}  // namespace

std::optional<std::string> output_request_problem(const std::vector<requested_output>& outputs)
{
    std::set<std::filesystem::path> seen;
    const requested_output* standard_output = nullptr;
    for (const requested_output& o : outputs) {
        if (o.path.empty()) continue;
        auto resolved = resolve_output(o.path);
        if (auto* problem = std::get_if<std::string>(&resolved)) return std::move(*problem);
        const output_target& target = std::get<output_target>(resolved);
        if (target.is_standard_output()) {
            if (standard_output != nullptr)
                return standard_output->option + " " + standard_output->path + " and " + o.option +
                       " " + o.path + ": only one output can go to standard output";
            standard_output = &o;
            continue;
        }
        if (target.descriptor >= 0) continue;
        if (!seen.insert(std::filesystem::absolute(target.path).lexically_normal()).second)
            return "two outputs would both be written to " + o.path;
    }
    return std::nullopt;
}

bool outputs_can_be_written(const std::vector<requested_output>& outputs, std::ostream& err)
{
    const auto problem = output_request_problem(outputs);
    if (problem) err << "propsim: " << *problem << "\n";
    return !problem;
}

int write_command_outputs(const std::vector<requested_output>& outputs,
                          const std::vector<std::string>& contents, const std::string& report,
                          std::ostream& out, std::ostream& err)
{
    std::vector<output_file> files;
    const std::string* to_standard_output = nullptr;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].path.empty()) continue;
        if (is_standard_output(outputs[i].path)) to_standard_output = &contents[i];
        else files.push_back({outputs[i].path, contents[i]});
    }
    (to_standard_output ? err : out) << report;
    if (to_standard_output) {
        out << *to_standard_output;
        out.flush();
        if (!out) {
            err << "propsim: cannot write to standard output\n";
            return exit_failed;
        }
    }
    if (const auto problem = write_outputs(files)) {
        err << "propsim: " << *problem << "\n";
        return exit_failed;
    }
    for (const output_file& f : files)
        (to_standard_output ? err : out) << "wrote " << f.name << "\n";
    return exit_ok;
}

}  // namespace propsim_tools
