// The summary the propsim program prints: per scenario a table row per
// measure with its one-line histogram, and with several scenario files an
// overview of one row per file and measure.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "scenario_run.h"

namespace propsim_tools {

// "propsim 1.0.0, 10,000 trials per run, seed N (repeat with --seed N)"
std::string summary_heading(std::uint32_t seed);

// Runs of one file stand together, in the order given. The files' tables
// and the overview's rows are made on up to `threads` threads at once.
std::string summary_report(std::span<const scenario_run> runs, bool unicode, unsigned threads = 1);

// "share below 0" or "share below 8.00%": what the share_below figure counts.
std::string poor_outcome_label(const scenario_run& run);

}  // namespace propsim_tools
