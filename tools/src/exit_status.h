// Exit statuses of the propsim and zipstats programs.
#pragma once

namespace propsim_tools {

inline constexpr int exit_ok = 0;
inline constexpr int exit_failed = 1;     // an output file could not be written
inline constexpr int exit_bad_input = 2;  // a bad option, file, scenario or ZIP code

}  // namespace propsim_tools
