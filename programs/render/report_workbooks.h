// The workbooks of the commands: the pro forma with its sale and measures,
// the runs' summaries and sorted trials, the sensitivity table. Each number
// is the double of the command's JSON document.
#pragma once

#include <span>
#include <string>

#include "pro_forma.h"
#include "scenario_run.h"
#include "sensitivity.h"

namespace propsim_tools {

// One sheet: the years as columns after the label column (both frozen), a
// property description's rows, sale and metrics or the library's series,
// then the measures.
std::string pro_forma_workbook(const pro_forma& p);

// One sheet: a row per moved input, the largest swing first, after the
// base's (both the heading row and the input column frozen); a series' moved
// values as its factor; then the threshold, the seed and the moves.
std::string sensitivity_workbook(const sensitivity_result& r);

// Two sheets: "summary", a row per run (file, name, measure, holding years,
// seed, mean, standard error, the percentiles, threshold, share below it,
// trials with and without a result); "trials", the position then a column
// per run of its sorted trial results, a trial without a result empty. The
// runs must still hold their trial results.
std::string runs_workbook(std::span<const scenario_run> runs);

}  // namespace propsim_tools
