// The HTTP server under `propsim serve`: one thread owns every connection in
// an epoll loop (non-blocking accepts, reads and writes, every request read
// by an http_request_reader within its limits and a deadline), and a small
// pool of threads answers the complete requests. A client that sends slowly,
// sends too much or never reads holds one connection's few kilobytes, never
// a thread, and is closed at its deadline.
//
// This replaces a thread-per-connection library, whose pool a few dozen
// trickling clients exhaust and which bounds neither the size nor the number
// of a request's header fields nor the time its head and body take; the
// event loop is small and owns every one of these bounds.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "http_request.h"
#include "http_response.h"

namespace propsim_tools {

struct http_server_limits {
    http_limits request;
    std::chrono::milliseconds request_deadline{
        10'000};  // a request's head and body, from its first byte
    std::chrono::milliseconds idle_timeout{5'000};     // a kept-alive connection between requests
    std::chrono::milliseconds write_deadline{10'000};  // a response, from its first byte
    std::size_t connections = 1000;                    // open at once; past it, 503 and closed
    unsigned workers = 8;                              // threads answering complete requests
};

struct http_handlers {
    // Refuses a request from its head (the connection then closes), or lets its body be read.
    std::function<std::optional<http_response>(const http_request&)> refusal_of_head;
    // Answers a complete request; called on the worker threads, never throws.
    std::function<http_response(const http_request&)> respond;
    // Called once, when the server stops: requests still waiting are refused.
    std::function<void()> stopping;
};

class http_server {
public:
    // Listens on host and port (0: a free one); nullptr when it cannot.
    static std::unique_ptr<http_server> listen(const std::string& host, int port,
                                               http_server_limits limits, http_handlers handlers);
    ~http_server();
    http_server(const http_server&) = delete;
    http_server& operator=(const http_server&) = delete;

    int port() const;

    // Serves until stop(); then closes every connection, calls `stopping`,
    // and returns once the requests being answered are done.
    void run();

    // From any thread.
    void stop();

    struct state;

private:
    explicit http_server(std::unique_ptr<state> s);
    std::unique_ptr<state> state_;
};

}  // namespace propsim_tools
