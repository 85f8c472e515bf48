// What a simulation costs, all in one run, on the scenario the tests use,
// with standard output on /dev/null unless a case says otherwise:
//   floor/dev_null, floor/file          the raw floor: the 30,000 trace lines of a
//                                       call replayed with one write() each and
//                                       nothing else, to /dev/null or to a regular
//                                       file: the least a call can cost;
//   tester2/<measure>/<years>           the whole call, its 30,000 trace lines included;
//   tester2_file/<measure>/<years>      the same with the trace going to a regular file;
//   parallel/<measure>/<years>/<n>_threads  n threads calling tester2 at once;
//   seeded_no_trace/<measure>/<years>   propsim_simulate with the trace off;
//   baseline_*                          the same through the implementation of commit
//                                       PROPSIM_BASELINE_COMMIT, loaded beside this one;
//   before_seeded_no_trace/...          the seeded runs through the tree of commit
//                                       PROPSIM_BEFORE_COMMIT, before the latest speed work;
//   seeded_paired/<measure>/<years>     the seeded run, each call paired with one through
//                                       that tree (counter x_before);
//   BM_lookup_found / BM_lookup_absent  census_lookup, when zipstats is built.
// The summary at the end gives each tester2 time as a multiple of the floor,
// the threads' total rate against one thread's, and the seeded runs as a
// fraction of the baseline's, from the medians of this run.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "propsim.h"
#include "simulation.h"
#include "test_support.h"
#include "tester2_call.h"

namespace {

using propsim_test::example_scenario;
using propsim_test::outputs;
using simulate_fn = decltype(&propsim_simulate);
using tester2_fn = propsim_test::tester2_fn;

constexpr std::uint32_t SEED = 20240601u;
constexpr int MEASURES[] = {PROPSIM_NPV_AFTER_TAX, PROPSIM_NPV_BEFORE_TAX, PROPSIM_IRR_AFTER_TAX,
                            PROPSIM_IRR_BEFORE_TAX, PROPSIM_NET_AFTER_TAX};
constexpr int HOLDING_PERIODS[] = {1, 10, 30};
// The cases also run through the baseline: measure and holding period.
constexpr std::pair<int, int> COMPARED[] = {{PROPSIM_IRR_AFTER_TAX, 30},
                                            {PROPSIM_NPV_AFTER_TAX, 10}};

const char* measure_name(int measure)
{
    switch (measure) {
    case PROPSIM_NPV_AFTER_TAX: return "npv_after_tax";
    case PROPSIM_NPV_BEFORE_TAX: return "npv_before_tax";
    case PROPSIM_IRR_AFTER_TAX: return "irr_after_tax";
    case PROPSIM_IRR_BEFORE_TAX: return "irr_before_tax";
    default: return "net_after_tax";
    }
}

std::string case_name(const char* kind, int measure, int years)
{
    return std::string(kind) + "/" + measure_name(measure) + "/" + std::to_string(years);
}

example_scenario scenario_for(int measure, int years)
{
    example_scenario e;
    e.measure = measure;
    e.holding_years = years;
    return e;
}

// The entries of one build of the library.
struct library {
    tester2_fn tester2 = nullptr;
    simulate_fn simulate = nullptr;
};

library current_library() { return {&tester2, &propsim_simulate}; }

// The seeded entry without trace, with the trial loop held to AVX2: on a
// processor with AVX-512, the figure of one without it.
int simulate_in_avx2(const propsim_scenario* scenario, const propsim_outputs* outputs,
                     std::uint32_t seed, propsim_trace_mode, propsim_trace_callback, void*)
{
    propsim::generator_state generator;
    propsim::run_simulation(*scenario, *outputs, seed, generator, propsim::trace_sink{},
                            propsim::vector_width::avx2);
    return PROPSIM_OK;
}

// Whether the processor's widest loop is wider than AVX2, so that the AVX2
// loop is measured on its own as well.
bool wider_than_avx2() { return propsim::processor_runs(propsim::vector_width::avx512); }

// The sort and the statistics of one call's 10,000 results: the trials' results
// in trial order, formed once, copied back before each summary and summarised,
// only the summary timed.
void run_statistics(benchmark::State& state, int measure, int years)
{
    const example_scenario e = scenario_for(measure, years);
    const propsim_scenario s = e.inputs();
    outputs o;
    const propsim_outputs out = o.buffers();
    propsim::scenario_record master;
    propsim::build_scenario(master, s);
    propsim::generator_state generator;
    propsim::seed_generator(generator, SEED);
    std::vector<double> in_trial_order(propsim::TRIAL_COUNT);
    propsim::run_trials(master, propsim::settings_of(s), in_trial_order.data(), generator,
                        propsim::trace_sink{});
    for ([[maybe_unused]] auto _ : state) {
        std::copy(in_trial_order.begin(), in_trial_order.end(), o.trial_results.begin());
        const auto start = std::chrono::steady_clock::now();
        propsim::summarise_results(out);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(o.mean_result);
    }
}

// An earlier implementation built from the repository's history, or none.
library history_library(const char* path)
{
    if (path[0] == '\0') return {};
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return {};
    return {reinterpret_cast<tester2_fn>(dlsym(handle, "tester2")),
            reinterpret_cast<simulate_fn>(dlsym(handle, "propsim_simulate"))};
}

// The 30,000 lines of one call, formatted once, outside the timing.
struct trace_lines {
    std::string text;
    std::vector<std::size_t> ends;
};

trace_lines collect_trace()
{
    trace_lines lines;
    const example_scenario e = scenario_for(PROPSIM_IRR_AFTER_TAX, 30);
    const propsim_scenario s = e.inputs();
    outputs o;
    const propsim_outputs out = o.buffers();
    propsim_simulate(
        &s, &out, SEED, PROPSIM_TRACE_CALLBACK,
        [](void* self, const char* line, std::size_t length) {
            auto* all = static_cast<trace_lines*>(self);
            all->text.append(line, length);
            all->ends.push_back(all->text.size());
        },
        &lines);
    return lines;
}

// The raw floor: each line with one write() of its own, and nothing else.
void write_lines(const trace_lines& lines)
{
    std::size_t begin = 0;
    for (const std::size_t end : lines.ends) {
        [[maybe_unused]] const ssize_t written =
            ::write(STDOUT_FILENO, lines.text.data() + begin, end - begin);
        begin = end;
    }
}

const trace_lines& the_trace_lines()
{
    static const trace_lines lines = collect_trace();
    return lines;
}

// Where descriptor 1 points during a case: /dev/null, or a regular file
// emptied before every call (and every floor run), so that each appends its
// lines to an empty file.
enum class destination { dev_null, file };

const char* destination_name(destination d) { return d == destination::file ? "file" : "dev_null"; }

class trace_destinations {
public:
    trace_destinations()
    {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") +
                "/propsim_bench_trace." + std::to_string(getpid());
        file_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        null_ = open("/dev/null", O_WRONLY);
    }
    ~trace_destinations()
    {
        close(file_);
        close(null_);
        unlink(path_.c_str());
    }

    void use(destination d) { dup2(d == destination::file ? file_ : null_, STDOUT_FILENO); }

    // Empties the file, if that is where the trace goes.
    static void start_over(destination d)
    {
        if (d != destination::file) return;
        [[maybe_unused]] const int emptied = ftruncate(STDOUT_FILENO, 0);
        lseek(STDOUT_FILENO, 0, SEEK_SET);
    }

private:
    std::string path_;
    int file_ = -1;
    int null_ = -1;
};

trace_destinations& destinations()
{
    static trace_destinations all;
    return all;
}

void run_floor(benchmark::State& state, destination d)
{
    const trace_lines& lines = the_trace_lines();
    destinations().use(d);
    for ([[maybe_unused]] auto _ : state) {
        if (d == destination::file) {
            state.PauseTiming();
            trace_destinations::start_over(d);
            state.ResumeTiming();
        }
        write_lines(lines);
    }
    destinations().use(destination::dev_null);
}

// Calls `call(scenario, outputs)` once per iteration on the example scenario.
template <class Call>
void run_calls(benchmark::State& state, int measure, int years, Call&& call)
{
    const example_scenario e = scenario_for(measure, years);
    const propsim_scenario s = e.inputs();
    outputs o;
    const propsim_outputs out = o.buffers();
    for ([[maybe_unused]] auto _ : state) {
        call(s, out);
        benchmark::DoNotOptimize(o.mean_result);
    }
}

// tester2, each call paired with a run of the floor (untimed), so that the
// counter x_floor compares the two under the same conditions.
void run_tester2(benchmark::State& state, library lib, int measure, int years, destination d)
{
    using clock = std::chrono::steady_clock;
    clock::duration calls{};
    clock::duration floors{};
    destinations().use(d);
    run_calls(state, measure, years, [&](const propsim_scenario& s, const propsim_outputs& out) {
        if (d == destination::file) {
            state.PauseTiming();
            trace_destinations::start_over(d);
            state.ResumeTiming();
        }
        const auto start = clock::now();
        propsim_test::call_tester2(lib.tester2, s, out);
        const auto called = clock::now();
        state.PauseTiming();
        trace_destinations::start_over(d);
        const auto replay = clock::now();
        write_lines(the_trace_lines());
        floors += clock::now() - replay;
        state.ResumeTiming();
        calls += called - start;
    });
    destinations().use(destination::dev_null);
    state.counters["x_floor"] = std::chrono::duration<double>(calls).count() /
                                std::chrono::duration<double>(floors).count();
}

constexpr int PARALLEL_THREADS = 8;

// Calls a thread in each iteration of the parallel cases; the longer runs
// (IRR after tax at 30 years only) hold the threads at it for a whole second.
constexpr int CALLS_PER_THREAD = 4;
constexpr int LONGER_RUNS[] = {16, 32};

std::string parallel_name(int measure, int years, int calls = CALLS_PER_THREAD)
{
    std::string name = case_name("parallel", measure, years);
    name.append("/").append(std::to_string(PARALLEL_THREADS)).append("_threads");
    if (calls != CALLS_PER_THREAD) name.append("/").append(std::to_string(calls)).append("_calls");
    return name;
}

// Seconds for `threads` threads, started together, to make `calls` tester2
// calls each, every thread on its own buffers.
double seconds_for_calls(library lib, const propsim_scenario& s, std::vector<outputs>& o,
                         int threads, int calls)
{
    std::latch start(threads + 1);
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            const propsim_outputs out = o[static_cast<std::size_t>(t)].buffers();
            start.arrive_and_wait();
            for (int c = 0; c < calls; ++c) propsim_test::call_tester2(lib.tester2, s, out);
        });
    const auto begin = std::chrono::steady_clock::now();
    start.arrive_and_wait();
    for (auto& w : workers) w.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Seconds for the calling thread to make `calls` tester2 calls: while no
// other thread runs, the process's only thread, as a program of its own would
// make them (its writes cost the kernel less than a thread's among others).
double seconds_for_calls_here(library lib, const propsim_scenario& s, outputs& o, int calls)
{
    const propsim_outputs out = o.buffers();
    const auto begin = std::chrono::steady_clock::now();
    for (int c = 0; c < calls; ++c) propsim_test::call_tester2(lib.tester2, s, out);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Each iteration one thread's calls, then PARALLEL_THREADS threads' at once:
// the counters are the total calls per second of each, and x_one_thread the
// threads' rate against the one thread's, the two measured side by side. The
// one thread is a thread started for it (CALLS_PER_THREAD), or, in the longer
// runs, the benchmark's own thread alone in the process.
void run_parallel(benchmark::State& state, library lib, int measure, int years,
                  int calls_per_thread)
{
    const example_scenario e = scenario_for(measure, years);
    const propsim_scenario s = e.inputs();
    std::vector<outputs> o(PARALLEL_THREADS);
    double alone = 0.0;
    double together = 0.0;
    for ([[maybe_unused]] auto _ : state) {
        alone += calls_per_thread == CALLS_PER_THREAD
                     ? seconds_for_calls(lib, s, o, 1, calls_per_thread)
                     : seconds_for_calls_here(lib, s, o[0], calls_per_thread);
        together += seconds_for_calls(lib, s, o, PARALLEL_THREADS, calls_per_thread);
    }
    const auto calls = static_cast<double>(state.iterations() * calls_per_thread);
    state.counters["one_thread_calls_per_s"] = calls / alone;
    state.counters["threads_calls_per_s"] = calls * PARALLEL_THREADS / together;
    state.counters["x_one_thread"] = (calls * PARALLEL_THREADS / together) / (calls / alone);
}

void run_seeded(benchmark::State& state, library lib, int measure, int years)
{
    run_calls(state, measure, years, [&](const propsim_scenario& s, const propsim_outputs& out) {
        lib.simulate(&s, &out, SEED, PROPSIM_TRACE_NONE, nullptr, nullptr);
    });
}

// The seeded run, each call paired with one through an earlier library made
// right after it (untimed), so that the counter x_before compares the two
// under the same load. Both are measured in the thread's CPU time: a call
// without trace makes no system call, and on a loaded machine its wall time
// is mostly the time it waited for a processor.
double thread_seconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void run_seeded_paired(benchmark::State& state, library lib, library earlier, int measure,
                       int years)
{
    double now = 0.0;
    double before = 0.0;
    run_calls(state, measure, years, [&](const propsim_scenario& s, const propsim_outputs& out) {
        const double start = thread_seconds();
        lib.simulate(&s, &out, SEED, PROPSIM_TRACE_NONE, nullptr, nullptr);
        const double called = thread_seconds();
        state.PauseTiming();
        earlier.simulate(&s, &out, SEED, PROPSIM_TRACE_NONE, nullptr, nullptr);
        before += thread_seconds() - called;
        state.ResumeTiming();
        now += called - start;
    });
    state.counters["x_before"] = now / before;
}

// An unbuffered output stream onto a file descriptor: the report keeps the
// standard output that the program started with.
class descriptor_output : public std::streambuf {
public:
    explicit descriptor_output(int fd) : fd_(fd) {}

protected:
    int_type overflow(int_type c) override
    {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        std::streamsize done = 0;
        while (done < n) {
            const ssize_t w = ::write(fd_, s + done, static_cast<std::size_t>(n - done));
            if (w <= 0) break;
            done += w;
        }
        return done;
    }

private:
    int fd_;
};

// The console report, keeping the median (or the only) real time of every
// case for the summary.
class summary_reporter : public benchmark::ConsoleReporter {
public:
    explicit summary_reporter(bool colour) : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !median)) continue;
            if (median || medians_.count(name) == 0 || !is_median_[name]) {
                medians_[name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                for (const auto& [key, counter] : run.counters)
                    counters_[name][key] = counter.value;
                is_median_[name] = median;
            }
        }
    }

    // Seconds, or a negative number when the case did not run.
    double seconds(const std::string& name) const
    {
        const auto found = medians_.find(name);
        return found == medians_.end() ? -1.0 : found->second;
    }

    // One of the case's counters, or a negative number.
    double counter(const std::string& name, const std::string& key) const
    {
        const auto found = counters_.find(name);
        if (found == counters_.end()) return -1.0;
        const auto value = found->second.find(key);
        return value == found->second.end() ? -1.0 : value->second;
    }

    // The case's x_floor counter, or a negative number.
    double paired_ratio(const std::string& name) const { return counter(name, "x_floor"); }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, std::map<std::string, double>> counters_;
    std::map<std::string, bool> is_median_;
};

void print_summary(std::ostream& out, const summary_reporter& r, bool have_baseline)
{
    char line[200];
    const double floor = r.seconds("floor/dev_null");
    const double file_floor = r.seconds("floor/file");
    out << "\nSummary (median real time per call; ratios within this run)\n";
    std::snprintf(line, sizeof line,
                  "  raw floor, the call's 30,000 lines with one write() each: /dev/null %.3f ms, "
                  "a regular file %.3f ms\n",
                  floor * 1e3, file_floor * 1e3);
    out << line;
    out << "  tester2 against the floor on /dev/null (median times; and paired, each call against\n"
           "  a floor run right after it):\n";
    for (const int m : MEASURES) {
        for (const int years : HOLDING_PERIODS) {
            const double t = r.seconds(case_name("tester2", m, years));
            if (t < 0 || floor <= 0) continue;
            const char* target = m == PROPSIM_IRR_AFTER_TAX && years == 30   ? "  (target <= 1.30)"
                                 : m == PROPSIM_NPV_AFTER_TAX && years == 10 ? "  (target <= 1.12)"
                                                                             : "";
            std::snprintf(line, sizeof line,
                          "    %-15s %2d years: %8.3f ms = %5.2f x floor, paired %5.2f%s\n",
                          measure_name(m), years, t * 1e3, t / floor,
                          r.paired_ratio(case_name("tester2", m, years)), target);
            out << line;
        }
    }
    out << "  tester2 against the floor on a regular file:\n";
    for (const auto& [m, years] : COMPARED) {
        const std::string name = case_name("tester2_file", m, years);
        const double t = r.seconds(name);
        if (t < 0 || file_floor <= 0) continue;
        std::snprintf(
            line, sizeof line,
            "    %-15s %2d years: %8.3f ms = %5.2f x floor, paired %5.2f  (target <= %s)\n",
            measure_name(m), years, t * 1e3, t / file_floor, r.paired_ratio(name),
            m == PROPSIM_IRR_AFTER_TAX ? "1.15" : "1.06");
        out << line;
    }
    out << "  " << PARALLEL_THREADS
        << " threads calling tester2 at once (/dev/null), total calls per second against one "
           "thread's:\n";
    for (const auto& [m, years] : COMPARED) {
        const std::string name = parallel_name(m, years);
        const double one = r.counter(name, "one_thread_calls_per_s");
        const double many = r.counter(name, "threads_calls_per_s");
        if (one <= 0 || many <= 0) continue;
        std::snprintf(line, sizeof line,
                      "    %-15s %2d years: %7.1f against %7.1f calls/s = %5.2f  (target >= 1.0)\n",
                      measure_name(m), years, many, one, r.counter(name, "x_one_thread"));
        out << line;
    }
    for (const int calls : LONGER_RUNS) {
        const std::string name = parallel_name(PROPSIM_IRR_AFTER_TAX, 30, calls);
        const double ratio = r.counter(name, "x_one_thread");
        if (ratio <= 0) continue;
        std::snprintf(line, sizeof line,
                      "    irr_after_tax   30 years, %2d calls a thread, the process's only thread"
                      " first: %5.2f  (target >= 1.0)\n",
                      calls, ratio);
        out << line;
    }
    bool trace_before_printed = false;
    for (const auto& [m, years] : COMPARED) {
        const double dev_null = r.paired_ratio("before_" + case_name("tester2", m, years));
        const double file = r.paired_ratio("before_" + case_name("tester2_file", m, years));
        const double threads = r.counter("before_" + parallel_name(m, years), "x_one_thread");
        if (dev_null < 0) continue;
        if (!trace_before_printed) {
            out << "  the same through the tree before (commit " PROPSIM_BEFORE_COMMIT
                   "), paired ratios:\n";
            trace_before_printed = true;
        }
        std::snprintf(line, sizeof line,
                      "    %-15s %2d years: /dev/null %5.2f, a regular file %5.2f, %d threads "
                      "%5.2f\n",
                      measure_name(m), years, dev_null, file, PARALLEL_THREADS, threads);
        out << line;
    }
    out << "  seeded, trace off:\n";
    for (const int m : MEASURES) {
        for (const int years : HOLDING_PERIODS) {
            const double t = r.seconds(case_name("seeded_no_trace", m, years));
            if (t < 0) continue;
            std::snprintf(line, sizeof line, "    %-15s %2d years: %8.3f ms\n", measure_name(m),
                          years, t * 1e3);
            out << line;
        }
    }
    out << "  sorting and statistics of the 10,000 results of a call:\n";
    for (const auto& [m, years] : COMPARED) {
        const double t = r.seconds(case_name("statistics", m, years));
        if (t < 0) continue;
        std::snprintf(line, sizeof line, "    %-15s %2d years: %6.1f us  (target <= 70)\n",
                      measure_name(m), years, t * 1e6);
        out << line;
    }
#ifdef PROPSIM_BENCH_CENSUS_LOOKUP
    const double found = r.seconds("BM_lookup_found");
    const double absent = r.seconds("BM_lookup_absent");
    if (found > 0 && absent > 0) {
        std::snprintf(line, sizeof line,
                      "  census_lookup: %.1f ns a found code (target <= 25), "
                      "%.1f ns an absent one\n",
                      found * 1e9, absent * 1e9);
        out << line;
    }
#else
    out << "  census_lookup: zipstats not built with this project; not measured\n";
#endif
    // The seeded runs against the tree before the latest speed work.
    const bool avx512 = wider_than_avx2();
    bool before_printed = false;
    for (const auto& [m, years] : COMPARED) {
        const std::string name = case_name("seeded_no_trace", m, years);
        const double now = r.seconds(name);
        const double before = r.seconds("before_" + name);
        if (now < 0 || before <= 0) continue;
        if (!before_printed) {
            out << "  against the tree before the latest speed work (commit " PROPSIM_BEFORE_COMMIT
                   "),\n  this processor "
                << (avx512 ? "with AVX-512" : "without AVX-512") << ":\n";
            before_printed = true;
        }
        std::snprintf(line, sizeof line,
                      "    seeded_no_trace %-15s %2d years: %8.3f ms against %8.3f ms = %5.3f,"
                      " paired %5.3f  (target <= %s)\n",
                      measure_name(m), years, now * 1e3, before * 1e3, now / before,
                      r.counter(case_name("seeded_paired", m, years), "x_before"),
                      avx512 ? "0.6" : "0.8");
        out << line;
        const double avx2 = r.counter(case_name("seeded_paired_avx2", m, years), "x_before");
        if (avx2 < 0) continue;
        std::snprintf(line, sizeof line,
                      "    the same held to AVX2:%25s paired %5.3f  (target <= 0.8)\n", "", avx2);
        out << line;
    }
    if (!have_baseline) {
        out << "  baseline: commit " PROPSIM_BASELINE_COMMIT
               " was not available to this build; no comparison\n";
        return;
    }
    out << "  against the baseline (commit " PROPSIM_BASELINE_COMMIT "):\n";
    // Each of this tree's cases against the baseline's case of the same call:
    // the seeded run in the processor's widest loop and held to AVX2 both
    // against the baseline's seeded run.
    struct compared_case {
        const char* kind;
        const char* baseline_kind;
        bool avx2;
    };
    const compared_case cases[] = {{"seeded_no_trace", "seeded_no_trace", !avx512},
                                   {"seeded_no_trace_avx2", "seeded_no_trace", true},
                                   {"tester2", "tester2", false}};
    for (const auto& [m, years] : COMPARED) {
        const bool irr = m == PROPSIM_IRR_AFTER_TAX;
        for (const compared_case& c : cases) {
            const double now = r.seconds(case_name(c.kind, m, years));
            const double before =
                r.seconds(std::string("baseline_") + case_name(c.baseline_kind, m, years));
            if (now < 0 || before <= 0) continue;
            const bool seeded = c.kind[1] == 'e';
            const char* target = !seeded  ? ""
                                 : c.avx2 ? (irr ? "  (target <= 0.065)" : "  (target <= 0.060)")
                                          : (irr ? "  (target <= 0.040)" : "  (target <= 0.045)");
            std::snprintf(line, sizeof line,
                          "    %-20s %-15s %2d years: %8.3f ms against %8.3f ms = %5.3f%s\n",
                          c.kind, measure_name(m), years, now * 1e3, before * 1e3, now / before,
                          target);
            out << line;
        }
    }
}

}  // namespace

// Every case: milliseconds, at least 0.2 s a repetition, wall-clock time
// (the trace's writes wait on the kernel, not on this thread's CPU).
static benchmark::internal::Benchmark* timed(benchmark::internal::Benchmark* b)
{
    return b->Unit(benchmark::kMillisecond)->MinTime(0.2)->UseRealTime();
}

int main(int argc, char** argv)
{
    // The report goes where standard output went; the trace lines, written to
    // descriptor 1 by the library, go to /dev/null.
    std::fflush(stdout);
    const int report_fd = dup(1);
    descriptor_output report_buffer(report_fd);
    std::ostream report(&report_buffer);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    close(null_fd);

    // Five repetitions and their median unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions, aggregates});
    int arg_count = static_cast<int>(args.size());
    benchmark::Initialize(&arg_count, args.data());

    const library current = current_library();
    const library baseline = history_library(PROPSIM_BASELINE_LIBRARY);
    const library before = history_library(PROPSIM_BEFORE_LIBRARY);
    const bool have_baseline = baseline.simulate != nullptr && baseline.tester2 != nullptr;
    if (!have_baseline)
        report << "propsim_bench: no baseline library (commit " PROPSIM_BASELINE_COMMIT
                  "); comparing nothing against it\n";

    for (const destination d : {destination::dev_null, destination::file}) {
        const std::string name = std::string("floor/") + destination_name(d);
        timed(benchmark::RegisterBenchmark(name.c_str(), run_floor, d));
    }
    for (const int m : MEASURES) {
        for (const int years : HOLDING_PERIODS) {
            timed(benchmark::RegisterBenchmark(case_name("tester2", m, years).c_str(), run_tester2,
                                               current, m, years, destination::dev_null));
        }
    }
    for (const auto& [m, years] : COMPARED) {
        timed(benchmark::RegisterBenchmark(case_name("tester2_file", m, years).c_str(), run_tester2,
                                           current, m, years, destination::file));
        timed(benchmark::RegisterBenchmark(parallel_name(m, years).c_str(), run_parallel, current,
                                           m, years, CALLS_PER_THREAD));
        benchmark::RegisterBenchmark(case_name("statistics", m, years).c_str(), run_statistics, m,
                                     years)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.2)
            ->UseManualTime();
        if (wider_than_avx2())
            timed(benchmark::RegisterBenchmark(
                case_name("seeded_no_trace_avx2", m, years).c_str(), run_seeded,
                library{current.tester2, &simulate_in_avx2}, m, years));
    }
    for (const int calls : LONGER_RUNS)
        timed(benchmark::RegisterBenchmark(parallel_name(PROPSIM_IRR_AFTER_TAX, 30, calls).c_str(),
                                           run_parallel, current, PROPSIM_IRR_AFTER_TAX, 30,
                                           calls));
    for (const int m : MEASURES) {
        for (const int years : HOLDING_PERIODS) {
            timed(benchmark::RegisterBenchmark(case_name("seeded_no_trace", m, years).c_str(),
                                               run_seeded, current, m, years));
        }
    }
    if (have_baseline) {
        for (const auto& [m, years] : COMPARED) {
            const std::string seeded = "baseline_" + case_name("seeded_no_trace", m, years);
            const std::string whole = "baseline_" + case_name("tester2", m, years);
            timed(benchmark::RegisterBenchmark(seeded.c_str(), run_seeded, baseline, m, years));
            timed(benchmark::RegisterBenchmark(whole.c_str(), run_tester2, baseline, m, years,
                                               destination::dev_null));
        }
    }

    if (before.simulate != nullptr) {
        for (const auto& [m, years] : COMPARED) {
            const std::string seeded = "before_" + case_name("seeded_no_trace", m, years);
            timed(benchmark::RegisterBenchmark(seeded.c_str(), run_seeded, before, m, years));
            timed(benchmark::RegisterBenchmark(case_name("seeded_paired", m, years).c_str(),
                                               run_seeded_paired, current, before, m, years));
            if (wider_than_avx2()) {
                const std::string avx2 = case_name("seeded_paired_avx2", m, years);
                timed(benchmark::RegisterBenchmark(avx2.c_str(), run_seeded_paired,
                                                   library{current.tester2, &simulate_in_avx2},
                                                   before, m, years));
            }
            // The trace as it was written before: the same cases, same floor.
            const std::string whole = "before_" + case_name("tester2", m, years);
            const std::string file = "before_" + case_name("tester2_file", m, years);
            const std::string parallel = "before_" + parallel_name(m, years);
            timed(benchmark::RegisterBenchmark(whole.c_str(), run_tester2, before, m, years,
                                               destination::dev_null));
            timed(benchmark::RegisterBenchmark(file.c_str(), run_tester2, before, m, years,
                                               destination::file));
            timed(benchmark::RegisterBenchmark(parallel.c_str(), run_parallel, before, m, years,
                                               CALLS_PER_THREAD));
        }
    }

    summary_reporter reporter(isatty(report_fd) != 0);
    reporter.SetOutputStream(&report);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_summary(report, reporter, have_baseline);
    benchmark::Shutdown();
    return 0;
}
