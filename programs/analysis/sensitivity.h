// Which input drives the outcome: every input moved down and up alone, each
// run with the same seed, so that every difference comes from the input
// alone. A library-level file's numbers and series move by one relative
// change; a property description's inputs move in the file as written, which
// is then read again, so that whatever follows from an input (a larger
// loan's payments, interest and balance) follows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "measures.h"
#include "scenario_file.h"

namespace propsim_tools {

// What a run gives, as the summary shows it; none where no trial (or the
// percentile's trial) had a result.
struct outcome_figures {
    std::optional<double> mean, p5, p95, share_below;
};

struct moved_input {
    std::string field;  // the library's field, or the path of the file's number
    bool is_series;     // scaled as a whole, every year alike
    // The moved values: one number, or the thirty of a series.
    std::vector<double> low_value, high_value;
    outcome_figures low, high;

    // |high mean - low mean|; none when either has no mean.
    std::optional<double> swing() const;
};

// The moves when none is asked for: amounts by 10 %, rates and shares by
// one percentage point.
inline constexpr double default_change = 0.1;
inline constexpr double default_points = 0.01;

struct sensitivity_settings {
    std::uint32_t seed;
    double change;  // relative, for amounts (and every input of a library-level file)
    double points;  // absolute, for the rates and shares of a property description
    unsigned threads;
};

struct sensitivity_result {
    const measure_info* measure;
    int holding_years;
    std::uint32_t seed;
    double change;
    std::optional<double> points;  // a property description's; none for a library-level file
    double threshold;              // the base scenario's, for every run's share below it
    outcome_figures base;
    std::vector<moved_input> inputs;  // the largest swing of the mean first
    // The inputs whose moves leave every input of the library as it was, bit
    // for bit: not run, in the order moved.
    std::vector<std::string> no_effect;
};

// Why `change` cannot be a relative change (it must be 0 to 1), or nothing.
std::optional<std::string> change_problem(double change);

// Why `points` cannot be an absolute change of rates and shares (it must be
// 0 to 1), or nothing.
std::optional<std::string> points_problem(double points);

// For a library-level file: every number and every series of the scenario
// (the volatilities among the numbers; whole numbers such as the switches
// and holding_years left as they are) times 1 - change and 1 + change.
// For a property description (`document` is the file as parsed): each
// analyst input the file gives, named by its path: the amounts times
// 1 -/+ change; the rates and shares -/+ points (shares within 0 to 1); the
// holding years and the loan's years -/+ 1 (holding years within 1 to 30);
// the discount rate only where the measure is not a rate. Each moved file is
// read again through the scenario reader. A side whose library inputs are
// the base's bit for bit takes the base's figures without a run; an input
// with both sides so is listed as having no effect instead. Each run is sold
// in its own holding_years; all run on `settings.threads` threads.
// Throws std::runtime_error if the reader refuses a moved file (naming the
// input) or the library refuses a run.
sensitivity_result run_sensitivity(const scenario_input& scenario, const nlohmann::json* document,
                                   const measure_info& measure,
                                   const sensitivity_settings& settings);

// How the inputs moved, for headings: "each input moved by 10.0% down and
// up", or for a property description "amounts moved by 10.0%, rates and
// shares by 1 point, years by 1, down and up".
std::string moves_text(const sensitivity_result& result);

}  // namespace propsim_tools
