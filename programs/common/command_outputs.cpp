#include "command_outputs.h"

#include <ostream>

#include "exit_status.h"
#include "file_io.h"
#include "terminal_text.h"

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

bool outputs_can_be_written(const std::vector<requested_output>& outputs,
                            const std::vector<std::string>& inputs, std::ostream& err)
{
    const output_check check = check_outputs(outputs, inputs);
    if (check.problem) err << "propsim: " << terminal_text(*check.problem) << "\n";
    return !check.problem;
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
    std::ostream& report_stream = to_standard_output ? err : out;
    const char* const report_name = to_standard_output ? "standard error" : "standard output";
    const auto failed = [&](const std::string& problem) {
        err << "propsim: " << terminal_text(problem) << "\n";
        return exit_failed;
    };
    report_stream << report;
    if (const auto problem = report_problem(report_stream, report_name)) return failed(*problem);
    if (to_standard_output) {
        out << *to_standard_output;
        if (const auto problem = report_problem(out, "standard output")) return failed(*problem);
    }
    if (const auto problem = write_outputs(files)) return failed(*problem);
    for (const output_file& f : files) report_stream << "wrote " << terminal_text(f.name) << "\n";
    if (const auto problem = report_problem(report_stream, report_name)) return failed(*problem);
    return exit_ok;
}

}  // namespace propsim_tools
