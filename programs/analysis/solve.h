// The value of one input at which a statistic of the outcome reaches a
// target: the highest price at which 80% of the trials reach a 9% IRR, the
// rent at which the mean NPV breaks even. The input is a number of the
// scenario file named by its path; each candidate is the file with that
// number replaced, read again as a whole, so that whatever follows from it
// follows. Every run has the same seed, so that the statistic moves with the
// input alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "json_path.h"
#include "measures.h"

namespace propsim_tools {

// The statistic of the outcome's distribution and the value it is to reach.
struct solve_target {
    int percentile = 0;  // 0 for the mean, else P(percentile), 1 to 99
    double value = 0.0;
};

// "mean=0", "P20=0.09"; or why the text is not a target.
std::variant<solve_target, std::string> parse_solve_target(std::string_view text);

// "mean" or "P20".
std::string statistic_name(const solve_target& target);

// How close the search comes: one currency unit for an amount, 1e-6 for a
// rate, the next whole number for a whole number. An input at the top of the
// file takes its field's unit (rates and factors are rates) or kind (whole
// numbers such as holding_years); a number of a series rule takes the
// series' unit (its growth a rate, its years a whole number); one inside a
// block is a rate when the file's value is below 1 in size, an amount
// otherwise.
struct solve_tolerance {
    double step;
    bool is_rate;
    bool is_whole;  // every candidate a whole number
};

// A value of the input as precise as its tolerance: a rate to 8 digits, a
// whole number, an amount to the cent.
std::string solve_value_text(double v, const solve_tolerance& t);

struct solve_request {
    const nlohmann::json* document;  // the scenario file as parsed
    std::string path;                // keys joined by dots: "loan.rate", "gross_income.start"
    solve_target target;
    const measure_info* measure;
    std::uint32_t seed;
    unsigned threads;  // runs at once; the result is the same for any number
};

struct solve_result {
    std::string input;  // the path
    double value;       // the end of the final bracket at which the statistic reaches the target
    solve_target target;
    double achieved;                // the statistic at `value`
    int runs;                       // simulations run
    std::array<double, 2> bracket;  // lowest first; no wider than the tolerance
    solve_tolerance tolerance;
    const measure_info* measure;
    std::uint32_t seed;
};

// Why the input cannot be solved for: the path names no number of the file,
// no value in the range searched reaches the target, or the statistic does
// not move one way as the input moves.
// The refusals of the path's functions are among them.
using solve_refusal = path_refusal;

// The tolerance of the number the path names in the document; throws
// solve_refusal when it names none.
solve_tolerance tolerance_of(const nlohmann::json& document, const std::string& path);

// Expands outward from the file's own value (by steps growing fourfold, up to
// a hundred times the value's size either way for an amount, one either way
// for a rate) until the statistic crosses the target, then narrows the
// bracket eightfold a round to the tolerance. Each round's candidates are
// fixed before any of them runs, and run side by side on `threads`.
// "Reaches" is "is at least": the value returned is the bracket's end at which
// the statistic is at least the target. Throws solve_refusal.
solve_result solve_input(const solve_request& request);

}  // namespace propsim_tools
