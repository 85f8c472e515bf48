// The search's answer as the JSON document the program and the server write.
#pragma once

#include <nlohmann/json.hpp>

#include "solve.h"

namespace propsim_tools {

// {"input", "value", "statistic", "target", "achieved", "runs", "bracket",
//  "tolerance", "measure", "seed"}
nlohmann::ordered_json solve_document(const solve_result& result);

}  // namespace propsim_tools
