#include "output_names.h"

#include <string>

namespace propsim_tools {

std::filesystem::path run_output_path(const std::filesystem::path& requested,
                                      std::string_view scenario_stem, std::string_view measure_name,
                                      bool several_files, bool several_measures)
{
    std::string suffix;
    if (several_files) suffix += "-" + std::string(scenario_stem);
    if (several_measures) suffix += "-" + std::string(measure_name);
    if (suffix.empty()) return requested;
    std::filesystem::path out = requested;
    out.replace_filename(requested.stem().string() + suffix + requested.extension().string());
    return out;
}

}  // namespace propsim_tools
