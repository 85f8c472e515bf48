// The program's modules: parts it loads only for the commands that use them,
// found beside the program itself.
#pragma once

#include <string>
#include <variant>

namespace propsim_tools {

// Loads the module at `relative_path` from the program's folder (set by the
// build) and finds its entry `entry_name`; what went wrong, naming the
// module, when either cannot be done.
std::variant<void*, std::string> program_module_entry(const std::string& relative_path,
                                                      const char* entry_name);

}  // namespace propsim_tools
