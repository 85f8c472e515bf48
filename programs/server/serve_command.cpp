#include "serve_command.h"

#include <csignal>
#include <ostream>
#include <thread>

#include <pthread.h>

#include "http_server.h"
#include "parallel_runs.h"
#include "request_checks.h"
#include "response_compression.h"
#include "server_routes.h"

namespace propsim_tools {

int serve_command(const serve_options& options, std::ostream& out, std::ostream& err)
{
    // SIGINT and SIGTERM are taken by one thread that stops the server; every
    // other thread, started from here, has them blocked.
    sigset_t stop_signals, previous;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, &previous);

    const unsigned slots = options.simulations > 0 ? options.simulations : default_thread_count();
    simulation_gate gate(slots, options.queue);
    listen_address address{options.host, options.port};
    http_server_limits limits;
    limits.request.body_bytes = request_body_limit;
    // Enough workers that every request a simulation slot or the queue can
    // take reaches the gate, and a few for the page besides.
    limits.workers = slots + options.queue + 4;
    http_handlers handlers{
        [&address](const http_request& request) { return refusal_of_head(address, request); },
        [&gate](const http_request& request) {
            http_response response = response_to(request, gate);
            compress_for_client(response, request.field("accept-encoding").value_or(""));
            return response;
        },
        [&gate] { gate.close(); },
    };
    const auto server = http_server::listen(options.host, options.port, limits, handlers);
    if (!server) {
        err << "propsim: cannot listen on " << options.host << " port " << options.port
            << " (the port is taken, or the host is not an address of this machine)\n";
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return exit_failed;
    }
    address.port = server->port();
    if (!is_loopback_host(options.host))
        err << "propsim: warning: listening on " << options.host
            << ": anyone who can reach this address can use the server\n";
    out << "propsim: serving on " << server_url(address) << " (" << slots
        << " simulations at once, " << options.queue << " more waiting); Ctrl-C stops it"
        << std::endl;

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stop_signals, &signal);
        server->stop();
    });
    server->run();
    // Wakes the stopper when serving ended otherwise. SIGTERM is blocked in
    // every thread and the stopper waits for it with sigwait, so it is taken
    // there and never ends the process.
    // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread)
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    err << "propsim: server stopped\n";
    return exit_ok;
}

}  // namespace propsim_tools
