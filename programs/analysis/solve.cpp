#include "solve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "decimal_number.h"
#include "json_path.h"
#include "json_values.h"
#include "number_format.h"
#include "parallel_runs.h"
#include "run_summary.h"
#include "scenario_fields.h"
#include "scenario_file.h"
#include "simulation_run.h"
#include "terminal_text.h"

namespace propsim_tools {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The candidates of one round of the search, and of the rounds narrowing it.
constexpr std::size_t candidates_per_round = 8;
// The expansion's steps: each the last times this.
constexpr double expansion_growth = 4.0;

[[noreturn]] void refuse(const std::string& message) { throw solve_refusal(message); }

solve_tolerance tolerance_for(const std::vector<std::string>& keys, double value)
{
    using propsim_tables::field_unit;
    constexpr solve_tolerance amount{1.0, false, false}, rate{1e-6, true, false},
        whole{1.0, false, true};
    const scenario_field* field = find_scenario_field(keys.front());
    if (field != nullptr && field->input != nullptr) {
        const bool in_rule = keys.size() > 1;
        if (in_rule && !std::holds_alternative<year_series scenario_input::*>(field->member))
            return std::fabs(value) < 1.0 ? rate : amount;
        // A series rule's growth is a rate and its years a whole number,
        // whatever the series holds; its other numbers are the series' own.
        if (in_rule && keys.back() == "growth") return rate;
        if (in_rule && keys.back() == "years") return whole;
        if (std::holds_alternative<int scenario_input::*>(field->member)) return whole;
        const field_unit unit = field->input->unit;
        return unit == field_unit::rate || unit == field_unit::factor ? rate : amount;
    }
    return std::fabs(value) < 1.0 ? rate : amount;
}

// One candidate value of the input and what came of it.
struct candidate {
    double value;
    std::optional<double> statistic;
    std::string refusal;  // why there is no statistic: the file, the library or no result
};

double statistic_of(const simulation_outputs& outputs, const solve_target& target)
{
    return target.percentile == 0 ? outputs.mean_result : outputs.percentile(target.percentile);
}

class search {
public:
    explicit search(const solve_request& request)
        : request_(request), keys_(path_keys(request.path))
    {
    }

    const std::vector<std::string>& keys() const { return keys_; }
    int runs() const { return runs_; }

    // Each value's statistic; the values read serially, the runs side by side.
    std::vector<candidate> evaluate(const std::vector<double>& values)
    {
        std::vector<candidate> out;
        std::vector<scenario_input> scenarios;
        std::vector<std::size_t> read;  // the candidates the file takes, by index in `out`
        for (const double v : values) {
            out.push_back({v, std::nullopt, {}});
            json moved = *request_.document;
            number_at(moved, keys_, request_.path) = v;
            auto parsed = parse_scenario(moved.dump());
            if (const auto* e = std::get_if<scenario_error>(&parsed)) {
                out.back().refusal = scenario_error_text(std::string_view{}, *e);
                continue;
            }
            scenarios.push_back(std::move(std::get<scenario_input>(parsed)));
            read.push_back(out.size() - 1);
        }
        runs_ += static_cast<int>(scenarios.size());
        const std::string name = statistic_name(request_.target);
        for_each_in_parallel(
            scenarios.size(), request_.threads, 0,
            [&](std::size_t k) {
                candidate& c = out[read[k]];
                const scenario_input& s = scenarios[k];
                try {
                    const simulation_result r = run_simulation(
                        {&s, request_.measure->number, s.holding_years, request_.seed, false});
                    c.statistic = result_value(statistic_of(r.outputs, request_.target));
                    if (!c.statistic)
                        c.refusal =
                            name + " of " + std::string(request_.measure->name) + " has no result";
                } catch (const std::runtime_error& e) {
                    c.refusal = e.what();
                }
            },
            nullptr);
        return out;
    }

    bool reached(const candidate& c) const { return *c.statistic >= request_.target.value; }

private:
    const solve_request& request_;
    std::vector<std::string> keys_;
    int runs_ = 0;
};

// The statistic at each value, for messages: "0.071 at 1200000.00, ...".
std::string trail(const std::vector<candidate>& line, const solve_tolerance& t)
{
    std::string out;
    for (const candidate& c : line)
        out += (out.empty() ? "" : ", ") + exact_number(*c.statistic) + " at " +
               solve_value_text(c.value, t);
    return out;
}

// The offsets from the file's value that the expansion tries, smallest first.
std::vector<double> expansion_offsets(double start, const solve_tolerance& t)
{
    const double scale = std::max(std::fabs(start), 1.0);
    const double step = t.is_rate ? 0.0025 : t.is_whole ? 1.0 : 0.05 * scale;
    const double reach = t.is_rate ? 1.0 : 100.0 * scale;
    std::vector<double> offsets;
    for (double o = step; o < reach;) {
        offsets.push_back(o);
        o = o * expansion_growth;
    }
    offsets.push_back(reach);
    return offsets;
}

// The side of the file's value the expansion moves along.
struct expansion_side {
    double sign;
    std::vector<candidate> reached;  // in order outward, each with a statistic
    std::string stopped;             // why the side ends before its reach; empty while open
};

}  // namespace

std::variant<solve_target, std::string> parse_solve_target(std::string_view text)
{
    const std::string usage =
        "expected STAT=VALUE, STAT being mean or P1 to P99, such as "
        "P20=0.09 or mean=0; found '" +
        std::string(text) + "'";
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return usage;
    const std::string_view stat = text.substr(0, equals);
    solve_target target;
    if (stat != "mean") {
        if (stat.size() < 2 || stat[0] != 'P') return usage;
        auto p = decimal_whole_number(stat.substr(1), 1, PROPSIM_PERCENTILE_COUNT);
        if (std::holds_alternative<std::string>(p) || stat[1] == '0') return usage;
        target.percentile = static_cast<int>(std::get<std::int64_t>(p));
    }
    auto value = decimal_number(text.substr(equals + 1));
    if (const auto* problem = std::get_if<std::string>(&value))
        return "the target's value: " + *problem;
    target.value = std::get<double>(value);
    return target;
}

std::string solve_value_text(double v, const solve_tolerance& t)
{
    std::array<char, 48> buffer{};
    std::snprintf(buffer.data(), buffer.size(),
                  t.is_rate    ? "%.8g"
                  : t.is_whole ? "%.0f"
                               : "%.2f",
                  v);
    return buffer.data();
}

std::string statistic_name(const solve_target& target)
{
    return target.percentile == 0 ? "mean" : "P" + std::to_string(target.percentile);
}

solve_tolerance tolerance_of(const json& document, const std::string& path)
{
    const std::vector<std::string> keys = path_keys(path);
    return tolerance_for(keys, number_at(document, keys, path).get<double>());
}

solve_result solve_input(const solve_request& request)
{
    search s(request);
    const double start = number_at(*request.document, s.keys(), request.path).get<double>();
    const solve_tolerance tolerance = tolerance_for(s.keys(), start);
    const std::string statistic = statistic_name(request.target) + " of " +
                                  std::string(request.measure->name) + " with " + request.path;
    const candidate origin = s.evaluate({start}).front();
    if (!origin.statistic)
        refuse("at the file's own " + request.path + " " + solve_value_text(start, tolerance) +
               ", " + origin.refusal);

    // Outward on both sides at once, a few steps of each a round, until the
    // statistic crosses the target between two neighbours.
    const std::vector<double> offsets = expansion_offsets(start, tolerance);
    std::array<expansion_side, 2> sides{expansion_side{-1.0, {}, {}}, {1.0, {}, {}}};
    std::vector<candidate> line;  // every candidate kept, lowest value first
    std::optional<std::array<candidate, 2>> bracket;
    // A rate measure is found to within the rate search's precision: a turn
    // back by less than that is the search's, not the statistic's.
    const double noise = request.measure->is_rate() ? rate_search_precision : 0.0;
    constexpr std::size_t steps_per_round = candidates_per_round / 2;  // on each side
    for (std::size_t first = 0; first < offsets.size() && !bracket; first += steps_per_round) {
        const std::size_t last = std::min(first + steps_per_round, offsets.size());
        std::vector<double> values;
        std::vector<expansion_side*> side_of;  // the side of each value
        for (std::size_t k = first; k < last; ++k)
            for (expansion_side& side : sides)
                if (side.stopped.empty()) {
                    values.push_back(start + side.sign * offsets[k]);
                    side_of.push_back(&side);
                }
        if (values.empty()) break;
        const std::vector<candidate> done = s.evaluate(values);
        for (std::size_t i = 0; i < done.size(); ++i) {
            expansion_side& side = *side_of[i];
            if (!side.stopped.empty()) continue;  // beyond a value the side could not take
            if (done[i].statistic) side.reached.push_back(done[i]);
            else
                side.stopped =
                    "at " + solve_value_text(done[i].value, tolerance) + ", " + done[i].refusal;
        }
        line.assign(sides[0].reached.rbegin(), sides[0].reached.rend());
        line.push_back(origin);
        line.insert(line.end(), sides[1].reached.begin(), sides[1].reached.end());

        bool rises = false, falls = false;
        for (std::size_t i = 1; i < line.size(); ++i) {
            const double change = *line[i].statistic - *line[i - 1].statistic;
            rises = rises || change > noise;
            falls = falls || change < -noise;
        }
        if (rises && falls) refuse(statistic + " does not move one way: " + trail(line, tolerance));
        for (std::size_t i = 1; i < line.size() && !bracket; ++i)
            if (s.reached(line[i - 1]) != s.reached(line[i])) bracket = {line[i - 1], line[i]};
    }
    if (!bracket) {
        const candidate& low = line.front();
        const candidate& high = line.back();
        std::string message = *low.statistic == *high.statistic
                                  ? statistic + " does not move: " + exact_number(*low.statistic)
                                  : statistic + " stays " +
                                        (s.reached(low) ? "at or above " : "below ") +
                                        exact_number(request.target.value);
        message += " from " + solve_value_text(low.value, tolerance) + " to " +
                   solve_value_text(high.value, tolerance);
        for (const expansion_side& side : sides)
            if (!side.stopped.empty()) message += "; the search stopped " + side.stopped;
        refuse(message + " (the range searched)");
    }

    // Narrowed: the bracket split into equal parts, the part where the
    // statistic crosses kept, until it is no wider than the tolerance.
    candidate low = (*bracket)[0], high = (*bracket)[1];
    while (high.value - low.value > tolerance.step) {
        const double width = high.value - low.value;
        const double parts = std::min<double>(static_cast<double>(candidates_per_round) + 1.0,
                                              std::ceil(width / tolerance.step));
        std::vector<double> values;
        for (int i = 1; i < static_cast<int>(parts); ++i) {
            const double part = low.value + width * i / parts;
            const double v = tolerance.is_whole ? std::round(part) : part;
            if (v > low.value && v < high.value && (values.empty() || v > values.back()))
                values.push_back(v);
        }
        if (values.empty()) break;  // no double lies between them
        std::vector<candidate> done = s.evaluate(values);
        done.push_back(high);
        candidate before = low;
        for (const candidate& c : done) {
            if (!c.statistic)
                refuse("at " + request.path + " " + solve_value_text(c.value, tolerance) + ", " +
                       c.refusal + " (narrowing the bracket from " +
                       solve_value_text(low.value, tolerance) + " to " +
                       solve_value_text(high.value, tolerance) + ")");
            if (s.reached(before) != s.reached(c)) {
                low = before;
                high = c;
                break;
            }
            before = c;
        }
    }
    const candidate& answer = s.reached(low) ? low : high;
    return {request.path,      answer.value,    request.target,
            *answer.statistic, s.runs(),        {low.value, high.value},
            tolerance,         request.measure, request.seed};
}

}  // namespace propsim_tools
