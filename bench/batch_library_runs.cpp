// propsim_batch_library_runs THREADS FILE...: the runs that `propsim run
// FILE... --measure all --seed 1` makes, every measure of each file at its
// own holding period, made straight through the library on THREADS plain
// threads that each take the next run as they finish one, the trace off.
// Prints the seconds from the first thread's start to the last one's end:
// what the batch would cost with nothing of the program's around the calls.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "measures.h"
#include "propsim.h"
#include "scenario_loading.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s THREADS FILE...\n", argv[0]);
        return 2;
    }
    const int threads = std::atoi(argv[1]);
    if (threads < 1) {
        std::fprintf(stderr, "%s: THREADS must be 1 or more\n", argv[0]);
        return 2;
    }
    std::vector<propsim_tools::scenario_input> inputs;
    inputs.reserve(static_cast<std::size_t>(argc - 2));
    for (int i = 2; i < argc; ++i) {
        auto loaded = propsim_tools::load_scenario_file(argv[i]);
        if (const auto* message = std::get_if<std::string>(&loaded)) {
            std::fprintf(stderr, "%s: %s\n", argv[0], message->c_str());
            return 1;
        }
        inputs.push_back(std::move(std::get<propsim_tools::checked_scenario>(loaded).scenario));
    }
    std::vector<propsim_scenario> runs;
    for (const auto& input : inputs)
        for (const auto& measure : propsim_tools::all_measures)
            runs.push_back(
                propsim_tools::scenario_view(input, measure.number, input.holding_years));

    std::atomic<std::size_t> next{0};
    std::atomic<bool> refused{false};
    const auto work = [&] {
        std::vector<double> results(PROPSIM_TRIAL_COUNT);
        double centres[PROPSIM_BIN_COUNT];
        double shares[PROPSIM_BIN_COUNT];
        double percentiles[PROPSIM_PERCENTILE_COUNT];
        double mean = 0.0;
        int flag = 0;
        const propsim_outputs outputs{results.data(), centres, shares, &flag, percentiles, &mean};
        for (std::size_t i; (i = next.fetch_add(1)) < runs.size();)
            if (propsim_simulate(&runs[i], &outputs, 1, PROPSIM_TRACE_NONE, nullptr, nullptr) != 0)
                refused = true;
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    for (auto& t : pool) t.join();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (refused) {
        std::fprintf(stderr, "%s: the library refused a run\n", argv[0]);
        return 1;
    }
    std::printf("%.6f\n", seconds.count());
    return 0;
}
