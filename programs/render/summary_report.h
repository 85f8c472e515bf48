// The summary the propsim program prints: per scenario a table row per
// measure with its one-line histogram, and with several scenario files an
// overview of one row per file and measure.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "scenario_run.h"
#include "text_table.h"

namespace propsim_tools {

// "propsim 1.0.0, 10,000 trials per run, seed N (repeat with --seed N)"
std::string summary_heading(std::uint32_t seed);

// The summary's text made piece by piece as the runs end, on the threads
// that ran them: a file's table once its last run has ended, a run's rows of
// the overview as it ends; write() or text() puts them together once every
// run has ended.
// Runs of one file stand together, in the order given.
class summary_builder {
public:
    summary_builder(std::span<const scenario_run> runs, bool unicode);

    // Run i has its result and summary. Calls for different runs may come
    // from different threads at once; one call for each run.
    void run_ended(std::size_t i);

    // The whole summary, as summary_report gives it, written to `out`, its
    // last parts laid out on up to `threads` threads; once, after every
    // run_ended (the rows are moved into it). A failed write is left in
    // `out`'s state.
    void write(std::ostream& out, unsigned threads = 1);

    // The same summary as one text.
    std::string text(unsigned threads = 1);

private:
    std::span<const scenario_run> runs_;
    bool unicode_;
    std::vector<std::span<const scenario_run>> files_;
    std::vector<std::size_t> file_of_;                 // each run's place in files_
    std::vector<std::atomic<std::size_t>> runs_left_;  // each file's runs not yet ended
    std::vector<std::string> blocks_;                  // each file's table
    std::vector<table_row> overview_rows_;
    std::vector<table_row> difference_rows_;
    std::vector<char> difference_made_;  // 0: the run ended before the first file had
};

// The summary of runs that have all ended, each file's table and the
// overview's rows made on up to `threads` threads at once.
std::string summary_report(std::span<const scenario_run> runs, bool unicode, unsigned threads = 1);

// "share below 0" or "share below 8.00%": what the share_below figure counts.
std::string poor_outcome_label(const scenario_run& run);

}  // namespace propsim_tools
