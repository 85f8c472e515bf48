// `propsim serve`: the JSON API and the page on a local HTTP server, until
// SIGINT or SIGTERM.
#pragma once

#include <iosfwd>
#include <string>

#include "exit_status.h"

namespace propsim_tools {

struct serve_options {
    std::string host = "127.0.0.1";
    int port = 8080;           // 0: a free port, printed
    unsigned simulations = 0;  // requests simulating at once; 0: one per core
    unsigned queue = 64;       // requests waiting for a simulation slot, at most
};

// Prints the address to open on `out`, then serves until SIGINT or SIGTERM.
// Returns 0 when stopped so, exit_failed when it cannot listen.
int serve_command(const serve_options& options, std::ostream& out, std::ostream& err);

}  // namespace propsim_tools
