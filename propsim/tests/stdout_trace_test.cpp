// The trace on standard output loses no line and writes none twice where the
// output is slow: writes interrupted by signals that do not restart them, a
// non-blocking descriptor that fills up, a socket that takes part of a line.
// Each line is one write of its own, output the host buffered goes first,
// and a host's stream without a descriptor still receives the trace. Each
// scenario runs in a forked child that points descriptor 1 at a slow reader.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "child_process.h"
#include "library_host.h"
#include "test_support.h"

namespace {

using namespace propsim_test;

constexpr std::uint32_t SEED = 20260101u;

// The call's trace as the callback receives it.
std::string expected_trace(const example_scenario& e)
{
    captured_trace trace;
    outputs o;
    const propsim_scenario s = e.inputs();
    const propsim_outputs b = o.buffers();
    library_simulate()(&s, &b, SEED, PROPSIM_TRACE_CALLBACK, trace.sink().write_line, &trace);
    return trace.text;
}

bool simulate_to_stdout(const example_scenario& e)
{
    outputs o;
    const propsim_scenario s = e.inputs();
    const propsim_outputs b = o.buffers();
    return library_simulate()(&s, &b, SEED, PROPSIM_TRACE_STDOUT, nullptr, nullptr) == PROPSIM_OK;
}

enum class slow_output {
    interrupted_pipe,     // a pipe, and SIGALRM every millisecond without SA_RESTART
    non_blocking_pipe,    // a pipe with O_NONBLOCK
    non_blocking_socket,  // a stream socket with O_NONBLOCK and small buffers: partial writes
    interrupted_packets,  // a packet socket, and the signals: every write one message
};

std::string name_of(slow_output kind)
{
    switch (kind) {
    case slow_output::interrupted_pipe: return "interrupted_pipe";
    case slow_output::non_blocking_pipe: return "non_blocking_pipe";
    case slow_output::non_blocking_socket: return "non_blocking_socket";
    case slow_output::interrupted_packets: return "interrupted_packets";
    }
    return "?";
}

bool interrupted(slow_output kind)
{
    return kind == slow_output::interrupted_pipe || kind == slow_output::interrupted_packets;
}

// The write end goes to descriptor 1; the read end is returned.
int connect_stdout(slow_output kind)
{
    int ends[2];
    if (kind == slow_output::interrupted_pipe || kind == slow_output::non_blocking_pipe) {
        if (pipe(ends) != 0) std::abort();
        fcntl(ends[1], F_SETPIPE_SZ, 4096);  // fills after a few dozen lines
    } else {
        const int type = kind == slow_output::interrupted_packets ? SOCK_SEQPACKET : SOCK_STREAM;
        if (socketpair(AF_UNIX, type, 0, ends) != 0) std::abort();
        const int small = 2048;
        setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    if (!interrupted(kind)) fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    std::fflush(stdout);
    dup2(ends[1], STDOUT_FILENO);
    close(ends[1]);
    return ends[0];
}

// Reads everything until end of file, pausing after each kilobyte; counts
// the reads, each of which takes one message from a packet socket.
struct slow_reader {
    std::string text;
    long reads = 0;
    long messages_not_one_line = 0;

    void run(int fd)
    {
        char buffer[1024];
        std::size_t since_pause = 0;
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
            ++reads;
            const std::string_view got(buffer, static_cast<std::size_t>(n));
            if (got.find('\n') != got.size() - 1) ++messages_not_one_line;
            since_pause += static_cast<std::size_t>(n);
            if (since_pause >= sizeof buffer) {
                std::this_thread::sleep_for(std::chrono::microseconds(20));
                since_pause = 0;
            }
        }
        close(fd);
    }
};

std::atomic<int> alarms{0};

void count_alarm(int) { alarms.fetch_add(1, std::memory_order_relaxed); }

// SIGALRM every millisecond, its handler installed without SA_RESTART, so
// that a write waiting on the slow reader returns EINTR (or a short count).
void start_alarms()
{
    struct sigaction action {};
    action.sa_handler = &count_alarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGALRM, &action, nullptr);
    const itimerval every_millisecond{{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &every_millisecond, nullptr);
}

void stop_alarms()
{
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
}

void block_alarms_on_this_thread()
{
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &only, nullptr);
}

void send_stdout_to_null()
{
    std::fflush(stdout);
    const int fd = open("/dev/null", O_WRONLY);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

// Where the two texts first differ, for the report.
std::string first_difference(const std::string& got, const std::string& want)
{
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    return "got " + std::to_string(got.size()) + " bytes, want " + std::to_string(want.size()) +
           ", first difference at byte " + std::to_string(i);
}

class SlowStandardOutput : public testing::TestWithParam<slow_output> {
protected:
    void SetUp() override { ASSERT_NE(library_simulate(), nullptr) << dlerror(); }
};

TEST_P(SlowStandardOutput, ReceivesEveryLineOnceInOrder)
{
    const slow_output kind = GetParam();
    const example_scenario e;
    const std::string want = expected_trace(e);
    ASSERT_EQ(split_lines(want).size(), 3u * PROPSIM_TRIAL_COUNT);
    const std::string ending = run_in_child([&] {
        child_checks c;
        slow_reader reader;
        const int read_end = connect_stdout(kind);
        std::thread reading([&] {
            block_alarms_on_this_thread();
            reader.run(read_end);
        });
        if (interrupted(kind)) start_alarms();
        errno = EDOM;
        c.check(simulate_to_stdout(e), "the call failed");
        c.check(errno == EDOM, "errno changed");
        stop_alarms();
        c.check(std::ferror(stdout) == 0, "the stream's error flag is set");
        send_stdout_to_null();  // the reader sees the end
        reading.join();

        c.check(reader.text == want, "the lines differ: " + first_difference(reader.text, want));
        if (interrupted(kind)) c.check(alarms.load() > 10, "too few signals arrived");
        if (kind == slow_output::interrupted_packets) {
            c.check(reader.reads == 3 * PROPSIM_TRIAL_COUNT,
                    std::to_string(reader.reads) + " writes, not one per line");
            c.check(reader.messages_not_one_line == 0, "a write held other than one line");
        }
        return c.exit_code();
    });
    EXPECT_EQ(ending, SURVIVED);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SlowStandardOutput,
    testing::Values(slow_output::interrupted_pipe, slow_output::non_blocking_pipe,
                    slow_output::non_blocking_socket, slow_output::interrupted_packets),
    [](const testing::TestParamInfo<slow_output>& info) { return name_of(info.param); });

TEST(StandardOutputStream, OutputTheHostBufferedComesFirst)
{
    ASSERT_NE(library_simulate(), nullptr) << dlerror();
    const example_scenario e;
    const std::string want = "the host's own line\n" + expected_trace(e) + "after\n";
    const std::string path = temp_path("propsim_buffered_first");
    const std::string ending = run_in_child([&] {
        child_checks c;
        if (std::freopen(path.c_str(), "w", stdout) == nullptr) return 2;
        std::fputs("the host's own line\n", stdout);  // held in the stream's buffer
        c.check(simulate_to_stdout(e), "the call failed");
        std::fputs("after\n", stdout);
        std::fclose(stdout);
        std::ifstream in(path);
        const std::string got((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        c.check(got == want, "the file differs: " + first_difference(got, want));
        return c.exit_code();
    });
    std::remove(path.c_str());
    EXPECT_EQ(ending, SURVIVED);
}

// A terminal is a character device, whose lines are written without
// holding the stream's lock: the text the host left in the stream's buffer
// still comes first, and every line arrives once, in order.
TEST(StandardOutputStream, ATerminalReceivesTheBufferedTextFirstThenEveryLine)
{
    ASSERT_NE(library_simulate(), nullptr) << dlerror();
    const example_scenario e;
    const std::string want = "the host's own text, " + expected_trace(e);
    const std::string ending = run_in_child([&] {
        child_checks c;
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 2;
        const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (terminal < 0) return 2;
        termios raw;
        if (tcgetattr(terminal, &raw) != 0) return 2;
        cfmakeraw(&raw);  // no newline turned into a carriage return and a newline
        if (tcsetattr(terminal, TCSANOW, &raw) != 0) return 2;
        std::fflush(stdout);
        dup2(terminal, STDOUT_FILENO);
        close(terminal);
        slow_reader reader;
        std::thread reading([&] { reader.run(master); });
        std::fputs("the host's own text, ", stdout);  // no newline: held in the stream's buffer
        c.check(simulate_to_stdout(e), "the call failed");
        send_stdout_to_null();  // the terminal's last descriptor closed: the reader sees the end
        reading.join();
        c.check(reader.text == want, "the lines differ: " + first_difference(reader.text, want));
        return c.exit_code();
    });
    EXPECT_EQ(ending, SURVIVED);
}

TEST(StandardOutputStream, AStreamWithoutADescriptorReceivesTheTrace)
{
    ASSERT_NE(library_simulate(), nullptr) << dlerror();
    const example_scenario e;
    const std::string want = expected_trace(e);
    const std::string ending = run_in_child([&] {
        child_checks c;
        char* memory = nullptr;
        std::size_t size = 0;
        std::FILE* in_memory = open_memstream(&memory, &size);
        std::FILE* const original = stdout;
        stdout = in_memory;
        c.check(simulate_to_stdout(e), "the call failed");
        stdout = original;
        std::fclose(in_memory);
        c.check(std::string(memory, size) == want, "the stream received other text");
        std::free(memory);
        return c.exit_code();
    });
    EXPECT_EQ(ending, SURVIVED);
}

}  // namespace
