// server_benchmark: `propsim serve` driven over loopback by a small HTTP
// client of its own, bounded in requests and time. It starts the server on a
// free port and measures, in one run:
//   - /api/run's median latency on one kept-alive connection and on a new
//     connection per request;
//   - the requests per second of 16 and of 64 clients at once, each on a
//     kept-alive connection of its own;
//   - the time and ratio of compressing the all-measures run document;
//   - the server's CPU for a 1 MiB body whose one key is a megabyte long.
// Usage: server_benchmark [PROGRAM [SCENARIO]] (defaults: the build's).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "response_compression.h"

namespace {

using clock_type = std::chrono::steady_clock;

double milliseconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct server_process {
    pid_t pid = -1;
    int port = 0;

    explicit server_process(const std::string& program)
    {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        pid = fork();
        if (pid == 0) {
            // A session of its own, as a server started apart would have:
            // the scheduler then shares the processor between it and this
            // client as between two programs.
            setsid();
            dup2(out[1], 1);
            close(out[0]);
            execl(program.c_str(), program.c_str(), "serve", "--port", "0",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        const std::size_t colon = line.rfind(':');
        if (colon == std::string::npos) throw std::runtime_error("no address in: " + line);
        port = std::stoi(line.substr(colon + 1));
    }
    ~server_process()
    {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    // The server's user and system CPU so far, in seconds.
    double cpu_seconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string skip;
        for (int i = 0; i < 11; ++i) fields >> skip;
        double user = 0, system = 0;
        fields >> user >> system;
        return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
};

// A kept-alive connection, opened again when the server closes it after
// an answer ("Connection: close").
class connection {
public:
    explicit connection(int port) : port_(port) { open(); }
    ~connection() { close(fd_); }
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    // Sends the request and reads its answer; returns the status and body.
    std::pair<int, std::string> exchange(const std::string& request)
    {
        if (closed_) {
            close(fd_);
            buffer_.clear();
            open();
        }
        for (std::size_t sent = 0; sent < request.size();) {
            const ssize_t n = send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) throw std::runtime_error("send failed");
            sent += static_cast<std::size_t>(n);
        }
        std::size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) fill();
        const std::string head = buffer_.substr(0, end);
        const std::size_t at = head.find("Content-Length: ");
        const std::size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
        while (buffer_.size() < end + 4 + length) fill();
        std::string body = buffer_.substr(end + 4, length);
        buffer_.erase(0, end + 4 + length);
        closed_ = head.find("Connection: close") != std::string::npos;
        return {std::stoi(head.substr(9, 3)), std::move(body)};
    }

private:
    void open()
    {
        closed_ = false;
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int yes = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect");
    }

    void fill()
    {
        char chunk[65536];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) throw std::runtime_error("the server closed the connection");
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    int port_;
    int fd_ = -1;
    bool closed_ = false;
    std::string buffer_;
};

std::string post(int port, const std::string& target, const std::string& body,
                 const std::string& extra = "")
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n" + extra + "\r\n" + body;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Requests per second of `clients` kept-alive clients for at most `seconds`
// or `most` requests in all; answers other than 200 are counted apart.
double throughput(int port, const std::string& request, int clients, double seconds, int most,
                  int& busy)
{
    std::atomic<int> done{0}, refused{0}, ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(clients));
    const auto until = clock_type::now() + std::chrono::duration_cast<clock_type::duration>(
                                               std::chrono::duration<double>(seconds));
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&] {
            std::optional<connection> c;
            try {
                c.emplace(port);
            } catch (const std::exception&) {
            }
            ++ready;
            while (!go) std::this_thread::yield();
            while (c && clock_type::now() < until && done < most) {
                try {
                    if (c->exchange(request).first == 200) ++done;
                    else ++refused;
                } catch (const std::exception&) {
                    ++refused;  // and a new connection for the next
                    c.reset();
                    c.emplace(port);
                }
            }
        });
    while (ready < clients) std::this_thread::yield();
    const auto start = clock_type::now();
    go = true;
    for (std::thread& t : threads) t.join();
    busy = refused;
    return done / (milliseconds_since(start) / 1000.0);
}

}  // namespace

int main(int argc, char** argv)
try {
    const std::string program = argc > 1 ? argv[1] : PROPSIM_PROGRAM;
    const std::string scenario = read_file(argc > 2 ? argv[2] : PROPSIM_SCENARIO);
    server_process server(program);
    const int port = server.port;
    const std::string run = post(port, "/api/run?seed=1", scenario);

    // Latency: 10 requests to warm up, then 200 of each kind.
    std::vector<double> kept, fresh;
    {
        connection c(port);
        for (int i = 0; i < 210; ++i) {
            const auto start = clock_type::now();
            if (c.exchange(run).first != 200) throw std::runtime_error("/api/run failed");
            if (i >= 10) kept.push_back(milliseconds_since(start));
        }
    }
    for (int i = 0; i < 200; ++i) {
        const auto start = clock_type::now();
        connection c(port);
        if (c.exchange(run).first != 200) throw std::runtime_error("/api/run failed");
        fresh.push_back(milliseconds_since(start));
    }
    std::printf("latency /api/run: kept-alive median %.3f ms, new connection %.3f ms, ratio %.3f\n",
                median(kept), median(fresh), median(kept) / median(fresh));

    // Throughput: 16 and 64 clients in turn, five rounds of 1.5 s (or 20,000
    // requests) each, so that a change in the machine's other load falls on
    // both alike; the median round of each.
    std::vector<double> rates[2], cores[2];
    int busy = 0;
    for (int round = 0; round < 5; ++round) {
        for (const int which : {0, 1}) {
            int refused = 0;
            const double cpu_before = server.cpu_seconds();
            const auto start = clock_type::now();
            rates[which].push_back(
                throughput(port, run, which == 0 ? 16 : 64, 1.5, 20'000, refused));
            cores[which].push_back((server.cpu_seconds() - cpu_before) /
                                   (milliseconds_since(start) / 1000));
            busy += refused;
        }
    }
    std::printf(
        "throughput /api/run: 16 clients %.0f/s (%.0f to %.0f), %.2f cores; 64 clients %.0f/s "
        "(%.0f to %.0f), %.2f cores; ratio %.3f; %d not answered 200\n",
        median(rates[0]), *std::min_element(rates[0].begin(), rates[0].end()),
        *std::max_element(rates[0].begin(), rates[0].end()), median(cores[0]), median(rates[1]),
        *std::min_element(rates[1].begin(), rates[1].end()),
        *std::max_element(rates[1].begin(), rates[1].end()), median(cores[1]),
        median(rates[1]) / median(rates[0]), busy);

    // Compression of the all-measures document, as the server does it.
    connection c(port);
    const std::string all = c.exchange(post(port, "/api/run?seed=1&measure=all", scenario)).second;
    std::vector<double> times;
    std::size_t compressed = 0;
    for (int i = 0; i < 50; ++i) {
        const auto start = clock_type::now();
        compressed = propsim_tools::gzip_compressed(all).size();
        times.push_back(milliseconds_since(start));
    }
    std::printf(
        "gzip of the all-measures document: %zu -> %zu bytes (ratio %.3f), median %.3f ms\n",
        all.size(), compressed, static_cast<double>(compressed) / static_cast<double>(all.size()),
        median(times));
    // And through the server, as a browser asks for it: the same request with
    // and without a browser's Accept-Encoding, 20 of each in turn.
    std::vector<double> plain, encoded;
    std::size_t sent = 0;
    for (int i = 0; i < 20; ++i) {
        auto start = clock_type::now();
        c.exchange(post(port, "/api/run?seed=1&measure=all", scenario));
        plain.push_back(milliseconds_since(start));
        start = clock_type::now();
        sent = c.exchange(post(port, "/api/run?seed=1&measure=all", scenario,
                               "Accept-Encoding: gzip, deflate, br\r\n"))
                   .second.size();
        encoded.push_back(milliseconds_since(start));
    }
    std::printf(
        "all measures through the server: %.3f ms plain, %.3f ms for a browser "
        "(%zu bytes, ratio %.3f)\n",
        median(plain), median(encoded), sent,
        static_cast<double>(sent) / static_cast<double>(all.size()));

    // Work before the gate: a 1 MiB body that is one long key, five times.
    const std::string long_key = "{\"" + std::string(1024 * 1024 - 8, 'k') + "\": 1}";
    const double cpu_before = server.cpu_seconds();
    for (int i = 0; i < 5; ++i) c.exchange(post(port, "/api/run", long_key));
    std::printf("server CPU for a 1 MiB one-key body: %.0f ms a request\n",
                (server.cpu_seconds() - cpu_before) / 5 * 1000);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "server_benchmark: %s\n", e.what());
    return 1;
}
