#include "command_outputs.h"

#include <filesystem>
#include <ostream>
#include <set>

#include "exit_status.h"
#include "file_io.h"

namespace propsim_tools {

std::optional<std::string> output_request_problem(const std::vector<requested_output>& outputs)
{
    std::set<std::filesystem::path> seen;
    bool standard_output_taken = false;
    for (const requested_output& o : outputs) {
        if (o.path.empty()) continue;
        if (o.path == "-") {
            if (standard_output_taken)
                return o.option + " -: only one output can go to standard output";
            standard_output_taken = true;
            continue;
        }
        if (!seen.insert(std::filesystem::absolute(o.path).lexically_normal()).second)
            return "two outputs would both be written to " + o.path;
        if (const auto problem = output_folder_problem(o.path)) return problem;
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
        if (outputs[i].path == "-") to_standard_output = &contents[i];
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
    if (const auto problem = write_files_atomically(files)) {
        err << "propsim: " << *problem << "\n";
        return exit_failed;
    }
    for (const output_file& f : files)
        (to_standard_output ? err : out) << "wrote " << f.path.string() << "\n";
    return exit_ok;
}

}  // namespace propsim_tools
