// Where the per-run output files of a propsim invocation go.
//
// --csv FILE and --svg FILE name one file per run. With one scenario file and
// one measure that is FILE itself; otherwise each run's file is FILE with the
// scenario's file stem and/or the measure's name inserted before the
// extension: out.svg becomes out-office-irr_after_tax.svg (several files and
// measures), out-office.svg (several files) or out-irr_after_tax.svg (several
// measures).
#pragma once

#include <filesystem>
#include <string_view>

namespace propsim_tools {

std::filesystem::path run_output_path(const std::filesystem::path& requested,
                                      std::string_view scenario_stem, std::string_view measure_name,
                                      bool several_files, bool several_measures);

}  // namespace propsim_tools
