#include "http_server.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace propsim_tools {
namespace {

using clock_type = std::chrono::steady_clock;

constexpr std::uint64_t listen_id = 0, wake_id = 1, stop_id = 2, first_connection_id = 3;
constexpr std::size_t read_size = 64 * 1024;
// A refused client may still be sending; its bytes are read and dropped a
// while after the answer, so that closing does not reset the connection
// before the client has read why.
constexpr std::chrono::milliseconds linger_time{1'000};
constexpr std::chrono::milliseconds tick{100};

int listening_socket(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // Restarting at once may reuse the port; no second server may listen
        // on it beside this one (SO_REUSEPORT is not set).
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

enum class connection_phase {
    reading,   // a request's bytes, or none yet
    working,   // a worker answers the request; nothing is read meanwhile
    writing,   // the answer goes out
    lingering  // answered and shut for writing; what the client still sends is dropped
};

struct connection {
    int fd = -1;
    connection_phase phase = connection_phase::reading;
    http_request_reader reader;
    std::string out;
    std::size_t sent = 0;
    bool close_after = false;
    bool request_started = false;
    clock_type::time_point since;  // the phase's or the request's start
    std::uint32_t interest = 0;    // the epoll events asked for
};

struct answer {
    std::uint64_t id;
    std::string bytes;
    bool close;
};

struct job {
    std::uint64_t id;
    http_request request;
};

// The response's bytes as sent: one buffer, so that it leaves in one write.
std::string wire_bytes(const http_response& response)
{
    std::string bytes = response_head(response);
    if (!response.head_only) bytes += response.body;
    return bytes;
}

}  // namespace

struct http_server::state {
    http_server_limits limits;
    http_handlers handlers;
    int listen_fd = -1, epoll_fd = -1, wake_fd = -1, stop_fd = -1;
    int port = 0;
    std::unordered_map<std::uint64_t, connection> connections;
    std::uint64_t next_id = first_connection_id;

    std::mutex lock;
    std::condition_variable work_ready;
    std::deque<job> jobs;
    std::vector<answer> answers;
    bool stopping = false;
    std::vector<std::thread> workers;

    ~state()
    {
        for (const int fd : {listen_fd, epoll_fd, wake_fd, stop_fd})
            if (fd >= 0) close(fd);
    }

    void watch(std::uint64_t id, connection& c, std::uint32_t events)
    {
        if (c.interest == events) return;
        epoll_event e{};
        e.events = events;
        e.data.u64 = id;
        epoll_ctl(epoll_fd, EPOLL_CTL_MOD, c.fd, &e);
        c.interest = events;
    }

    void drop(std::uint64_t id)
    {
        const auto it = connections.find(id);
        if (it == connections.end()) return;
        close(it->second.fd);  // also takes it out of the epoll set
        connections.erase(it);
    }

    void accept_all()
    {
        while (true) {
            const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;  // none left (or the client gave up meanwhile)
            if (connections.size() >= limits.connections) {
                const std::string busy = wire_bytes([] {
                    http_response r = error_response(503, "busy: too many connections; try again");
                    r.close = true;
                    return r;
                }());
                (void)!send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                close(fd);
                continue;
            }
            // Each answer leaves in one write; nothing is held back for the
            // client's acknowledgement of the one before.
            const int yes = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            const std::uint64_t id = next_id++;
            connection& c = connections[id];
            c.fd = fd;
            c.reader = http_request_reader(limits.request);
            c.since = clock_type::now();
            c.interest = EPOLLIN;
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u64 = id;
            epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &e);
        }
    }

    // Sends what is left of the connection's answer; true while it lives.
    bool flush(std::uint64_t id, connection& c)
    {
        while (c.sent < c.out.size()) {
            const ssize_t n =
                send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
            if (n > 0) {
                c.sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                watch(id, c, c.phase == connection_phase::writing ? EPOLLOUT : EPOLLIN | EPOLLOUT);
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            drop(id);
            return false;
        }
        c.out.clear();
        c.sent = 0;
        if (c.phase != connection_phase::writing) {
            watch(id, c, EPOLLIN);
            return true;
        }
        if (c.close_after) {
            shutdown(c.fd, SHUT_WR);
            c.phase = connection_phase::lingering;
            c.since = clock_type::now();
            watch(id, c, EPOLLIN);
            return true;
        }
        // The next request, of which some bytes may have come already.
        const std::string rest = c.reader.rest();
        c.reader = http_request_reader(limits.request);
        c.phase = connection_phase::reading;
        c.request_started = false;
        c.since = clock_type::now();
        watch(id, c, EPOLLIN);
        return rest.empty() || take(id, c, rest);
    }

    bool respond(std::uint64_t id, connection& c, const http_response& response)
    {
        c.out += wire_bytes(response);
        c.close_after = response.close;
        c.phase = connection_phase::writing;
        c.since = clock_type::now();
        return flush(id, c);
    }

    // Reads the bytes into the connection's request and acts on what they
    // complete; true while the connection lives.
    bool take(std::uint64_t id, connection& c, std::string_view bytes)
    {
        auto step = c.reader.read(bytes);
        if (c.reader.started() && !c.request_started) {
            c.request_started = true;
            c.since = clock_type::now();
        }
        while (true) {
            switch (step) {
            case http_request_reader::step::more: return true;
            case http_request_reader::step::refused: {
                http_response r =
                    error_response(c.reader.refusal().status, c.reader.refusal().message);
                r.close = true;
                return respond(id, c, r);
            }
            case http_request_reader::step::head: {
                if (auto refusal = handlers.refusal_of_head(c.reader.request()))
                    return respond(id, c, *refusal);
                if (c.reader.request().expects_continue && c.reader.request().has_body) {
                    c.out += "HTTP/1.1 100 Continue\r\n\r\n";
                    if (!flush(id, c)) return false;
                }
                step = c.reader.read({});
                continue;
            }
            case http_request_reader::step::complete: {
                c.phase = connection_phase::working;
                watch(id, c, 0);
                {
                    const std::lock_guard guard(lock);
                    jobs.push_back({id, std::move(c.reader.request())});
                }
                work_ready.notify_one();
                return true;
            }
            }
        }
    }

    void readable(std::uint64_t id, connection& c)
    {
        char buffer[read_size];
        // A few reads at most before the other connections' turn.
        for (int round = 0; round < 4; ++round) {
            const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                drop(id);
                return;
            }
            if (n < 0) return;
            if (c.phase == connection_phase::lingering) continue;
            if (!take(id, c, std::string_view(buffer, static_cast<std::size_t>(n)))) return;
            if (c.phase != connection_phase::reading) return;
        }
    }

    void deliver_answers()
    {
        std::uint64_t count = 0;
        (void)!read(wake_fd, &count, sizeof count);
        std::vector<answer> ready;
        {
            const std::lock_guard guard(lock);
            ready.swap(answers);
        }
        for (answer& a : ready) {
            const auto it = connections.find(a.id);
            if (it == connections.end()) continue;
            connection& c = it->second;
            c.out += a.bytes;
            c.close_after = a.close;
            c.phase = connection_phase::writing;
            c.since = clock_type::now();
            flush(a.id, c);
        }
    }

    // Closes the connections past their deadlines: a request that took too
    // long to arrive is answered 408 first.
    void enforce_deadlines()
    {
        const auto now = clock_type::now();
        std::vector<std::uint64_t> late, slow;
        for (auto& [id, c] : connections) {
            const auto age = now - c.since;
            switch (c.phase) {
            case connection_phase::reading:
                if (c.request_started && age > limits.request_deadline) slow.push_back(id);
                else if (!c.request_started && age > limits.idle_timeout) late.push_back(id);
                break;
            case connection_phase::writing:
                if (age > limits.write_deadline) late.push_back(id);
                break;
            case connection_phase::lingering:
                if (age > linger_time) late.push_back(id);
                break;
            case connection_phase::working: break;
            }
        }
        for (const std::uint64_t id : late) drop(id);
        for (const std::uint64_t id : slow) {
            http_response r = error_response(408, "the request did not arrive in time");
            r.close = true;
            respond(id, connections.at(id), r);
        }
    }

    void work()
    {
        while (true) {
            job next;
            {
                std::unique_lock guard(lock);
                work_ready.wait(guard, [&] { return stopping || !jobs.empty(); });
                if (stopping) return;
                next = std::move(jobs.front());
                jobs.pop_front();
            }
            const http_response response = handlers.respond(next.request);
            answer a{next.id, wire_bytes(response), response.close};
            {
                const std::lock_guard guard(lock);
                answers.push_back(std::move(a));
            }
            const std::uint64_t one = 1;
            (void)!write(wake_fd, &one, sizeof one);
        }
    }
};

http_server::http_server(std::unique_ptr<state> s) : state_(std::move(s)) {}

http_server::~http_server() = default;

std::unique_ptr<http_server> http_server::listen(const std::string& host, int port,
                                                 http_server_limits limits, http_handlers handlers)
{
    auto s = std::make_unique<state>();
    s->limits = limits;
    s->handlers = std::move(handlers);
    s->listen_fd = listening_socket(host, port);
    if (s->listen_fd < 0) return nullptr;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(s->listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return nullptr;
    s->port = ntohs(address.ss_family == AF_INET6
                        ? reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port
                        : reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    s->epoll_fd = epoll_create1(EPOLL_CLOEXEC);
    s->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    s->stop_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s->epoll_fd < 0 || s->wake_fd < 0 || s->stop_fd < 0) return nullptr;
    for (const auto& [fd, id] : {std::pair{s->listen_fd, listen_id}, std::pair{s->wake_fd, wake_id},
                                 std::pair{s->stop_fd, stop_id}}) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = id;
        if (epoll_ctl(s->epoll_fd, EPOLL_CTL_ADD, fd, &e) != 0) return nullptr;
    }
    return std::unique_ptr<http_server>(new http_server(std::move(s)));
}

int http_server::port() const { return state_->port; }

void http_server::stop()
{
    const std::uint64_t one = 1;
    (void)!write(state_->stop_fd, &one, sizeof one);
}

void http_server::run()
{
    state& s = *state_;
    for (unsigned i = 0; i < std::max(s.limits.workers, 1u); ++i)
        s.workers.emplace_back([&s] { s.work(); });
    epoll_event events[256];
    auto last_check = clock_type::now();
    bool stopped = false;
    while (!stopped) {
        const int n = epoll_wait(s.epoll_fd, events, 256, static_cast<int>(tick.count()));
        for (int i = 0; i < n; ++i) {
            const std::uint64_t id = events[i].data.u64;
            if (id == stop_id) stopped = true;
            else if (id == listen_id) s.accept_all();
            else if (id == wake_id) s.deliver_answers();
            else if (const auto it = s.connections.find(id); it != s.connections.end()) {
                connection& c = it->second;
                if ((events[i].events & EPOLLOUT) != 0 && !s.flush(id, c)) continue;
                if (s.connections.count(id) == 0) continue;
                if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0 &&
                    c.phase != connection_phase::working && c.phase != connection_phase::writing)
                    s.readable(id, c);
                else if ((events[i].events & (EPOLLHUP | EPOLLERR)) != 0) s.drop(id);
            }
        }
        if (clock_type::now() - last_check >= tick) {
            s.enforce_deadlines();
            last_check = clock_type::now();
        }
    }
    for (auto& [id, c] : s.connections) close(c.fd);
    s.connections.clear();
    if (s.handlers.stopping) s.handlers.stopping();
    {
        const std::lock_guard guard(s.lock);
        s.stopping = true;
        s.jobs.clear();
    }
    s.work_ready.notify_all();
    for (std::thread& t : s.workers) t.join();
    s.workers.clear();
}

}  // namespace propsim_tools
