// The workbooks of the commands: the pro forma with its sale and measures,
// the runs' summaries and sorted trials, the sensitivity table. Each number
// is the double of the command's JSON document.
#pragma once

#include <string>

#include "pro_forma.h"

namespace propsim_tools {

// One sheet: the years as columns after the label column (both frozen), a
// property description's rows, sale and metrics or the library's series,
// then the measures.
std::string pro_forma_workbook(const pro_forma& p);

}  // namespace propsim_tools
