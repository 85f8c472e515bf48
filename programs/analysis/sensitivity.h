// Which input drives the outcome: every input moved down and up by one
// relative change, each run with the same seed, so that every difference
// comes from the input alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "measures.h"
#include "scenario_file.h"

namespace propsim_tools {

// What a run gives, as the summary shows it; none where no trial (or the
// percentile's trial) had a result.
struct outcome_figures {
    std::optional<double> mean, p5, p95, share_below;
};

struct moved_input {
    std::string field;
    bool is_series;  // scaled as a whole, every year alike
    // The moved values: one number, or the thirty of a series.
    std::vector<double> low_value, high_value;
    outcome_figures low, high;

    // |high mean - low mean|; none when either has no mean.
    std::optional<double> swing() const;
};

struct sensitivity_result {
    const measure_info* measure;
    int holding_years;
    std::uint32_t seed;
    double change;
    double threshold;  // the base scenario's, for every run's share below it
    outcome_figures base;
    std::vector<moved_input> inputs;  // the largest swing of the mean first
};

// Why `change` cannot be a relative change (it must be 0 to 1), or nothing.
std::optional<std::string> change_problem(double change);

// Every number and every series of the scenario (the volatilities among the
// numbers; whole numbers such as the switches and holding_years left as they
// are) times 1 - change and 1 + change, each sold in the scenario's
// holding_years; all runs on `threads` threads.
// Throws std::runtime_error if the library refuses a run.
sensitivity_result run_sensitivity(const scenario_input& scenario, const measure_info& measure,
                                   std::uint32_t seed, double change, unsigned threads);

}  // namespace propsim_tools
