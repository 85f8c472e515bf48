// The workbooks of the commands, from the module that holds them
// (workbook_module.h), loaded on first use.
#pragma once

#include "workbook_module.h"

namespace propsim_tools {

// The module's workbooks; throws std::runtime_error, naming the module,
// when it cannot be loaded.
const workbook_makers& workbooks();

}  // namespace propsim_tools
