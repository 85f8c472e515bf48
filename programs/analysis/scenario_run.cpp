#include "scenario_run.h"

#include <filesystem>

namespace propsim_tools {

std::string file_stem(std::string_view file) { return std::filesystem::path(file).stem().string(); }

std::vector<scenario_run> runs_of_file(const std::string& file, std::size_t file_index,
                                       const scenario_input& scenario,
                                       std::string_view measure_option,
                                       std::optional<int> holding_years, std::uint32_t seed)
{
    const std::vector<const measure_info*> measures =
        chosen_measures(measure_option, scenario.measure);
    const std::string stem = file_stem(file);
    std::vector<scenario_run> runs(measures.size());
    for (std::size_t i = 0; i < measures.size(); ++i) {
        scenario_run& run = runs[i];
        run.file = file;
        run.stem = stem;
        run.file_index = file_index;
        run.scenario = &scenario;
        run.measure = measures[i];
        run.holding_years = holding_years.value_or(scenario.holding_years);
        run.seed = seed;
    }
    return runs;
}

}  // namespace propsim_tools
