// Fuzzes the simulation entries, tester2 and propsim_simulate, with every
// argument taken from the input (see simulation_input.h), checks the
// invariants of every call, and requires the same output bits and trace
// bytes as the plain reference gives for the same seed.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "propsim.h"
#include "reference/simulation.h"
#include "require.h"
#include "simulation_input.h"
#include "simulation_outputs.h"
#include "tester2_call.h"

namespace {

using namespace fuzz;

// Checks each trace line as it arrives: whole, one newline at its end, the
// three lines of a trial in their order, the index of the draw in 0 to 998.
struct trace_checker {
    long lines = 0;
    std::string text;

    static void receive(void* self, const char* line, std::size_t length)
    {
        static constexpr std::array<std::string_view, 3> labels = {
            "Purchase Price = ", "Random Number (4) = ", "Cume PDF (4) = "};
        auto& me = *static_cast<trace_checker*>(self);
        const std::string_view text(line, length);
        const std::string_view label = labels[me.lines % 3];
        require(text.size() > label.size() && text.substr(0, label.size()) == label,
                "a trace line does not start with its label");
        require(text.find('\n') == text.size() - 1, "a trace line is not one line");
        const std::string_view number = text.substr(label.size(), text.size() - label.size() - 1);
        require(!number.empty() && number.size() <= 13, "a traced number has the wrong length");
        if (me.lines % 3 == 1) {
            int index = 0;
            for (char c : number) {
                require(c >= '0' && c <= '9', "a traced index is not a decimal integer");
                index = index * 10 + (c - '0');
            }
            require(index <= 998, "a traced index lies outside the quantile table");
        }
        ++me.lines;
        me.text.append(text);
    }
};

// The lines of the reference, as they come.
struct trace_text {
    std::string text;

    static void receive(void* self, const char* line, std::size_t length)
    {
        static_cast<trace_text*>(self)->text.append(line, length);
    }
};

// The reference's outputs for the same seed and the same caller entries,
// and its trace when one is asked for.
void require_reference_bits(const simulation_input& in, std::uint32_t seed,
                            const simulation_outputs& shipped, const std::string* shipped_trace)
{
    simulation_outputs expected(in.caller_results);
    trace_text trace;
    const propsim::trace_sink sink =
        shipped_trace ? propsim::trace_sink{&trace_text::receive, &trace} : propsim::trace_sink{};
    propsim::reference::run_simulation(in.scenario, expected.buffers(), seed, sink);
    require(same_outputs(shipped, expected), "an output differs from the reference's bits");
    if (shipped_trace)
        require(*shipped_trace == trace.text, "the trace differs from the reference's bytes");
}

void run_simulate(const simulation_input& in, simulation_outputs& out, propsim_trace_mode mode,
                  trace_checker* trace)
{
    const propsim_outputs o = out.buffers();
    const int status = propsim_simulate(&in.scenario, &o, in.seed, mode,
                                        trace ? &trace_checker::receive : nullptr, trace);
    require(status == PROPSIM_OK, "propsim_simulate refused valid buffers");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // tester2 writes 30,000 trace lines per call to standard output.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    byte_reader bytes(data, size);
    const simulation_input in = read_simulation_input(bytes);
    std::array<std::array<double, YEARS>, SERIES_COUNT> before;
    for (int k = 0; k < SERIES_COUNT; ++k)
        std::memcpy(before[k].data(), in.series[k].get(), sizeof before[k]);

    simulation_outputs out(in.caller_results);
    switch (in.entry) {
    case entry_kind::tester2: {
        const std::uint32_t seed = propsim_clock_seed();
        require(propsim_test::call_tester2(&tester2, in.scenario, out.buffers()) == 0.0,
                "tester2 returned something other than 0.0");
        // The seed is the clock's second: known when it did not tick meanwhile.
        if (propsim_clock_seed() == seed) require_reference_bits(in, seed, out, nullptr);
        break;
    }
    case entry_kind::simulate_with_callback: {
        trace_checker trace;
        run_simulate(in, out, PROPSIM_TRACE_CALLBACK, &trace);
        require(trace.lines == 3L * PROPSIM_TRIAL_COUNT, "a call did not trace 30,000 lines");
        simulation_outputs quiet(in.caller_results);
        run_simulate(in, quiet, PROPSIM_TRACE_NONE, nullptr);
        require(same_outputs(out, quiet), "the trace changed an output");
        require_reference_bits(in, in.seed, out, &trace.text);
        break;
    }
    case entry_kind::simulate_quiet:
        run_simulate(in, out, PROPSIM_TRACE_NONE, nullptr);
        require_reference_bits(in, in.seed, out, nullptr);
        break;
    }

    for (int k = 0; k < SERIES_COUNT; ++k)
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit on purpose
        require(std::memcmp(before[k].data(), in.series[k].get(), sizeof before[k]) == 0,
                "an input series was written");
    check_outputs(in, out);
    return 0;
}
