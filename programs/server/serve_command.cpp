#include "serve_command.h"

#include <algorithm>
#include <csignal>
#include <ostream>
#include <thread>

#include <httplib.h>
#include <pthread.h>
#include <sys/socket.h>

#include "embedded_files.h"
#include "parallel_runs.h"
#include "request_checks.h"
#include "web_api.h"

namespace propsim_tools {
namespace {

// Every response: nothing but this server's own page, script and styles may
// load or run, nothing may frame it, and nothing is cached or sniffed.
const httplib::Headers security_headers{
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
     "connect-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "no-referrer"},
    {"Cross-Origin-Opener-Policy", "same-origin"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
    {"Cache-Control", "no-store"},
};

const char* const json_type = "application/json";

// The library listens with a backlog of five connections, which many clients
// connecting at once overflow; listening again on the bound socket widens it.
class local_server : public httplib::Server {
public:
    bool widen_backlog() { return ::listen(svr_sock_, SOMAXCONN) == 0; }
};

void send(httplib::Response& res, const api_reply& reply)
{
    res.status = reply.status;
    res.set_content(reply.body, json_type);
    if (reply.status == 503) res.set_header("Retry-After", "1");
}

// A refusal before the body is read: the connection closes after it, so
// that the unread body is never taken for the next request.
void refuse_unread(httplib::Response& res, int status, std::string_view message)
{
    send(res, error_reply(status, message));
    res.set_header("Connection", "close");
}

bool is_api_post(const std::string& path)
{
    return path == "/api/run" || path == "/api/expand" || path == "/api/proforma" ||
           path == "/api/sensitivity" || path == "/api/solve";
}

// The checks on a request's headers; true when the request was refused.
bool refuse_by_headers(const listen_address& address, const httplib::Request& req,
                       httplib::Response& res)
{
    const std::string host = req.get_header_value("Host");
    if (const auto problem = host_problem(address, host)) {
        refuse_unread(res, 403, *problem);
        return true;
    }
    if (req.has_header("Origin")) {
        if (const auto problem = origin_problem(req.get_header_value("Origin"), host)) {
            refuse_unread(res, 403, *problem);
            return true;
        }
    }
    if (req.method != "POST") {
        if (!is_api_post(req.path)) return false;
        refuse_unread(res, 405, req.path + " takes a scenario by POST");
        res.set_header("Allow", "POST");
        return true;
    }
    if (!is_api_post(req.path)) {
        refuse_unread(res, 404, "nothing to POST to at " + req.path);
        return true;
    }
    if (!is_json_media_type(req.get_header_value("Content-Type"))) {
        refuse_unread(res, 415, "the body must be JSON (Content-Type: application/json)");
        return true;
    }
    const std::string encoding = req.get_header_value("Content-Encoding");
    if (!encoding.empty() && encoding != "identity") {
        refuse_unread(res, 415,
                      "the body must not be compressed (Content-Encoding: " + encoding + ")");
        return true;
    }
    if (req.has_header("Content-Length")) {
        const std::string length = req.get_header_value("Content-Length");
        const bool digits = !length.empty() && length.size() < 20 &&
                            std::all_of(length.begin(), length.end(),
                                        [](unsigned char c) { return c >= '0' && c <= '9'; });
        if (!digits) {
            refuse_unread(res, 400, "Content-Length is not a number");
            return true;
        }
        if (std::stoull(length) > request_body_limit) {
            refuse_unread(res, 413, "the body is larger than 1 MiB");
            return true;
        }
    }
    return false;
}

// The body, up to the limit; nothing (and the reply sent) past it or when
// the client stops sending. A body without a length is counted as it comes.
std::optional<std::string> read_body(const httplib::ContentReader& reader, httplib::Response& res)
{
    std::string body;
    bool too_large = false;
    const bool complete = reader([&](const char* data, std::size_t length) {
        if (length > request_body_limit - body.size()) {
            too_large = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    if (too_large) refuse_unread(res, 413, "the body is larger than 1 MiB");
    else if (!complete) refuse_unread(res, 400, "the body could not be read whole");
    if (too_large || !complete) return std::nullopt;
    return body;
}

std::string_view content_type_of(std::string_view name)
{
    if (name.ends_with(".html")) return "text/html; charset=utf-8";
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (name.ends_with(".svg")) return "image/svg+xml";
    if (name.ends_with(".png")) return "image/png";
    return "application/octet-stream";
}

void add_routes(httplib::Server& server, simulation_gate& gate)
{
    server.Get(
        R"(/([A-Za-z0-9_-]+\.[a-z]+)?)", [](const httplib::Request& req, httplib::Response& res) {
            const std::string name = req.matches[1].matched ? req.matches[1].str() : "index.html";
            for (const embedded_file& f : page_files()) {
                if (f.name != name) continue;
                res.set_content(f.bytes.data(), f.bytes.size(), std::string(content_type_of(name)));
                return;
            }
            res.status = 404;
        });
    server.Get("/api/examples", [](const httplib::Request&, httplib::Response& res) {
        send(res, examples_reply());
    });
    server.Get(R"(/api/examples/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
        send(res, example_reply(req.matches[1].str()));
    });
    server.Get("/api/fields",
               [](const httplib::Request&, httplib::Response& res) { send(res, fields_reply()); });
    server.Get("/api/model",
               [](const httplib::Request&, httplib::Response& res) { send(res, model_reply()); });
    server.Post("/api/run", [&gate](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& reader) {
        if (const auto body = read_body(reader, res)) send(res, run_reply(*body, req.params, gate));
    });
    server.Post("/api/expand", [](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& reader) {
        if (const auto body = read_body(reader, res)) send(res, expand_reply(*body, req.params));
    });
    server.Post("/api/proforma", [&gate](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& reader) {
        if (const auto body = read_body(reader, res))
            send(res, proforma_reply(*body, req.params, gate));
    });
    server.Post("/api/sensitivity", [&gate](const httplib::Request& req, httplib::Response& res,
                                            const httplib::ContentReader& reader) {
        if (const auto body = read_body(reader, res))
            send(res, sensitivity_reply(*body, req.params, gate));
    });
    server.Post("/api/solve", [&gate](const httplib::Request& req, httplib::Response& res,
                                      const httplib::ContentReader& reader) {
        if (const auto body = read_body(reader, res))
            send(res, solve_reply(*body, req.params, gate));
    });
}

void configure(httplib::Server& server, const listen_address& address, simulation_gate& gate,
               unsigned connection_threads)
{
    server.new_task_queue = [connection_threads] {
        return new httplib::ThreadPool(connection_threads);
    };
    // Restarting at once may reuse the port, but no second server may listen
    // on it beside this one (the library's default would allow that).
    server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_default_headers(security_headers);
    // An idle connection is kept a second: stopping waits for idle ones.
    server.set_keep_alive_timeout(1);
    server.set_payload_max_length(request_body_limit);
    server.set_pre_routing_handler([&address](const httplib::Request& req, httplib::Response& res) {
        return refuse_by_headers(address, req, res) ? httplib::Server::HandlerResponse::Handled
                                                    : httplib::Server::HandlerResponse::Unhandled;
    });
    // A client that asks before sending its body is refused before it does.
    server.set_expect_100_continue_handler(
        [&address](const httplib::Request& req, httplib::Response& res) {
            return refuse_by_headers(address, req, res) ? res.status : 100;
        });
    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        send(res, error_reply(res.status, res.status == 404 ? "nothing at " + req.path
                                                            : "the request was refused"));
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr failure) {
            std::string what = "unknown failure";
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            send(res, error_reply(500, "the server failed: " + what));
        });
    add_routes(server, gate);
}

}  // namespace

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
    local_server server;
    listen_address address{options.host, options.port};
    // Enough connection threads that every request a simulation slot or the
    // queue can take reaches the gate, and a few for the page besides.
    configure(server, address, gate, slots + options.queue + 8);

    const int port = options.port == 0
                         ? server.bind_to_any_port(options.host)
                         : (server.bind_to_port(options.host, options.port) ? options.port : -1);
    if (port < 0 || !server.widen_backlog()) {
        err << "propsim: cannot listen on " << options.host << " port " << options.port
            << " (the port is taken, or the host is not an address of this machine)\n";
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return exit_failed;
    }
    address.port = port;
    if (!is_loopback_host(options.host))
        err << "propsim: warning: listening on " << options.host
            << ": anyone who can reach this address can use the server\n";
    out << "propsim: serving on " << server_url(address) << " (" << slots
        << " simulations at once, " << options.queue << " more waiting); Ctrl-C stops it"
        << std::endl;

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stop_signals, &signal);
        server.stop();
    });
    server.listen_after_bind();
    pthread_kill(stopper.native_handle(), SIGTERM);  // wakes it when listening ended otherwise
    stopper.join();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    err << "propsim: server stopped\n";
    return exit_ok;
}

}  // namespace propsim_tools
