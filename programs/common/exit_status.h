// Exit statuses of the propsim and zipstats programs.
#pragma once

namespace propsim_tools {

inline constexpr int exit_ok = 0;
inline constexpr int exit_failed = 1;     // an output, or the report, could not be written
inline constexpr int exit_bad_input = 2;  // a bad option, file, scenario or ZIP code
inline constexpr int exit_out_of_memory = 3;

// What the exit statuses mean, for --help.
inline constexpr const char* exit_status_help =
    "Exit status: 0 done, 1 an output could not be written, 2 bad input, 3 out of memory.";

}  // namespace propsim_tools
