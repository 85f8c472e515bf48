// `propsim serve` lives in a module of its own that the program loads only
// when it serves: the HTTP server and the compression library it brings
// then cost the other commands nothing when the program starts.
#pragma once

#include <iosfwd>

#include "serve_command.h"

namespace propsim_tools {

// The module's one entry, found by this name: serve_command with its
// arguments by pointer.
inline constexpr const char* SERVE_ENTRY_NAME = "propsim_serve_main";
using serve_entry = int (*)(const serve_options* options, std::ostream* out, std::ostream* err);

// Loads the module from its place beside the program (PROPSIM_SERVE_MODULE,
// relative to the program's folder, set by the build) and serves through
// it; exit_failed with a message when it cannot be loaded.
int serve_from_module(const serve_options& options, std::ostream& out, std::ostream& err);

}  // namespace propsim_tools
