#include "sensitivity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "json_path.h"
#include "number_format.h"
#include "overloaded.h"
#include "parallel_runs.h"
#include "run_summary.h"
#include "scenario_fields.h"

namespace propsim_tools {
namespace {

using nlohmann::json;

// One input moved down and up: the two scenarios and the values moved to.
struct input_moves {
    std::string name;
    bool is_series;
    scenario_input low, high;
    std::vector<double> low_value, high_value;
};

// A library-level file's series scaled as a whole, or its number.
std::vector<double> scale(scenario_input& s, const scenario_field& field, double factor)
{
    if (const auto* series = std::get_if<year_series scenario_input::*>(&field.member)) {
        for (double& v : s.**series) v = v * factor;
        return {(s.**series).begin(), (s.**series).end()};
    }
    double& value = s.*std::get<double scenario_input::*>(field.member);
    value = value * factor;
    return {value};
}

// Every number and series of a library-level file, times 1 - change and 1 + change.
std::vector<input_moves> library_moves(const scenario_input& scenario, double change)
{
    std::vector<input_moves> out;
    for (const scenario_field& f : scenario_fields()) {
        const bool is_series = std::holds_alternative<year_series scenario_input::*>(f.member);
        if (!is_series && !std::holds_alternative<double scenario_input::*>(f.member)) continue;
        input_moves m{std::string(f.name), is_series, scenario, scenario, {}, {}};
        m.low_value = scale(m.low, f, 1.0 - change);
        m.high_value = scale(m.high, f, 1.0 + change);
        out.push_back(std::move(m));
    }
    return out;
}

// How a property description's number moves: an amount by the relative
// change, a rate or share by the points, a count of years by one.
enum class move_rule { relative, points, years };

constexpr double unbounded = std::numeric_limits<double>::infinity();

struct path_move {
    std::string path;
    move_rule rule;
    double lowest = -unbounded, highest = unbounded;  // the moved value is kept within these
};

// The analyst's inputs that the file gives as numbers, by their paths.
std::vector<path_move> property_paths(const json& document, const measure_info& measure)
{
    std::vector<path_move> out;
    const auto add = [&](const std::string& path, move_rule rule, double lowest = -unbounded,
                         double highest = unbounded) {
        try {
            (void)number_at(document, path_keys(path), path);
        } catch (const path_refusal&) {
            return;  // not given as a number
        }
        out.push_back({path, rule, lowest, highest});
    };
    // A series given as one number, or the numbers of its rule; its level
    // is an amount or a share, its growth a rate.
    const auto series = [&](const std::string& path, move_rule level, double lowest = -unbounded,
                            double highest = unbounded) {
        add(path, level, lowest, highest);
        add(path + ".value", level, lowest, highest);
        add(path + ".start", level, lowest, highest);
        add(path + ".step", level);
        add(path + ".growth", move_rule::points);
    };
    series("property.rent", move_rule::relative);
    series("property.other_income", move_rule::relative);
    series("property.vacancy", move_rule::points, 0.0, 1.0);
    series("property.operating_expenses", move_rule::relative);
    series("property.capital_reserve", move_rule::relative);
    add("property.exit_cap_rate", move_rule::points, 0.0, 1.0);
    series("property.value", move_rule::relative);
    add("property.land_share", move_rule::points, 0.0, 1.0);
    add("purchase_price", move_rule::relative);
    add("acquisition_cost", move_rule::relative);
    add("loan.ltv", move_rule::points, 0.0, 1.0);
    add("loan.amount", move_rule::relative);
    add("loan.rate", move_rule::points);
    add("loan.years", move_rule::years, 1.0);
    add("loan.points", move_rule::points, 0.0, 1.0);
    for (const char* rate :
         {"income_tax_rate", "capital_gains_rate", "recapture_rate", "selling_cost_rate"})
        add(rate, move_rule::points, 0.0, 1.0);
    // An IRR does not depend on the discount rate.
    if (!measure.is_rate()) add("discount_rate", move_rule::points);
    add("holding_years", move_rule::years, 1.0, 30.0);
    return out;
}

double moved_value(const path_move& move, double value, bool up,
                   const sensitivity_settings& settings)
{
    double moved = value;
    switch (move.rule) {
    case move_rule::relative:
        moved = value * (up ? 1.0 + settings.change : 1.0 - settings.change);
        break;
    case move_rule::points: moved = up ? value + settings.points : value - settings.points; break;
    case move_rule::years: moved = up ? value + 1.0 : value - 1.0; break;
    }
    return std::clamp(moved, move.lowest, move.highest);
}

// The file with the number at the path replaced, read again.
scenario_input read_moved(const json& document, const path_move& move, double value)
{
    json moved = document;
    json& number = number_at(moved, path_keys(move.path), move.path);
    if (move.rule == move_rule::years) number = static_cast<std::int64_t>(value);
    else number = value;
    auto parsed = parse_scenario(moved.dump());
    if (const auto* e = std::get_if<scenario_error>(&parsed))
        throw std::runtime_error(
            move.path + " moved to " + exact_number(value) +
            ": the file is refused: " + scenario_error_text(std::string_view{}, *e));
    return std::move(std::get<scenario_input>(parsed));
}

std::vector<input_moves> property_moves(const json& document, const measure_info& measure,
                                        const sensitivity_settings& settings)
{
    std::vector<input_moves> out;
    for (const path_move& move : property_paths(document, measure)) {
        const double value = number_at(document, path_keys(move.path), move.path).get<double>();
        const double low = moved_value(move, value, false, settings);
        const double high = moved_value(move, value, true, settings);
        out.push_back({move.path,
                       false,
                       read_moved(document, move, low),
                       read_moved(document, move, high),
                       {low},
                       {high}});
    }
    return out;
}

bool same_bits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Whether the library would see the same inputs, bit for bit, and the same
// holding years.
bool same_library_inputs(const scenario_input& a, const scenario_input& b)
{
    for (const scenario_field& f : scenario_fields()) {
        if (f.input == nullptr) continue;
        const bool same = std::visit(
            overloaded{
                [&](year_series scenario_input::*m) {
                    return std::equal((a.*m).begin(), (a.*m).end(), (b.*m).begin(), same_bits);
                },
                [&](double scenario_input::*m) { return same_bits(a.*m, b.*m); },
                [&](int scenario_input::*m) { return a.*m == b.*m; },
                [](auto) { return true; },
            },
            f.member);
        if (!same) return false;
    }
    return true;
}

outcome_figures figures_of(const simulation_result& run, const measure_info& measure,
                           double discount_rate)
{
    const run_summary s = summarise_run(run, measure, discount_rate);
    return {s.mean, s.percentile<5>(), s.percentile<95>(), s.share_below};
}

}  // namespace

std::optional<double> moved_input::swing() const
{
    if (!low.mean || !high.mean) return std::nullopt;
    return std::fabs(*high.mean - *low.mean);
}

std::optional<std::string> change_problem(double change)
{
    if (change >= 0.0 && change <= 1.0) return std::nullopt;
    return "a relative change from 0 to 1, such as 0.1 for 10%";
}

std::optional<std::string> points_problem(double points)
{
    if (points >= 0.0 && points <= 1.0) return std::nullopt;
    return "an absolute change of rates and shares from 0 to 1, such as 0.01 for one percentage "
           "point";
}

sensitivity_result run_sensitivity(const scenario_input& scenario, const json* document,
                                   const measure_info& measure,
                                   const sensitivity_settings& settings)
{
    const bool by_path = scenario.property.has_value() && document != nullptr;
    const std::vector<input_moves> moves = by_path ? property_moves(*document, measure, settings)
                                                   : library_moves(scenario, settings.change);
    sensitivity_result result{&measure,
                              scenario.holding_years,
                              settings.seed,
                              settings.change,
                              by_path ? std::optional<double>(settings.points) : std::nullopt,
                              poor_outcome_threshold(measure, scenario.discount_rate),
                              {},
                              {},
                              {}};

    // The base first, then each side that differs from it; a side that does
    // not takes the base's run.
    std::vector<const scenario_input*> scenarios{&scenario};
    std::vector<std::array<std::size_t, 2>> run_of;  // each kept input's low and high run
    std::vector<const input_moves*> kept;
    for (const input_moves& m : moves) {
        std::array<std::size_t, 2> runs{0, 0};
        for (std::size_t side = 0; side < 2; ++side) {
            const scenario_input& s = side == 0 ? m.low : m.high;
            if (same_library_inputs(s, scenario)) continue;
            runs[side] = scenarios.size();
            scenarios.push_back(&s);
        }
        if (runs[0] == 0 && runs[1] == 0) {
            result.no_effect.push_back(m.name);
            continue;
        }
        run_of.push_back(runs);
        kept.push_back(&m);
    }
    std::vector<simulation_request> requests;
    requests.reserve(scenarios.size());
    for (const scenario_input* s : scenarios)
        requests.push_back({s, measure.number, s->holding_years, settings.seed, false});
    const std::vector<simulation_result> runs =
        run_in_parallel(requests, settings.threads, nullptr);

    // Every share counts below the base scenario's threshold, even where the
    // discount rate itself is moved.
    std::vector<outcome_figures> figures;
    figures.reserve(runs.size());
    for (const simulation_result& r : runs)
        figures.push_back(figures_of(r, measure, scenario.discount_rate));
    result.base = figures[0];
    for (std::size_t k = 0; k < kept.size(); ++k)
        result.inputs.push_back({kept[k]->name, kept[k]->is_series, kept[k]->low_value,
                                 kept[k]->high_value, figures[run_of[k][0]],
                                 figures[run_of[k][1]]});
    std::stable_sort(result.inputs.begin(), result.inputs.end(),
                     [](const moved_input& a, const moved_input& b) {
                         const auto sa = a.swing(), sb = b.swing();
                         return sa.has_value() && (!sb.has_value() || *sa > *sb);
                     });
    return result;
}

std::string moves_text(const sensitivity_result& r)
{
    if (!r.points) return "each input moved by " + format_percent(r.change, 1) + " down and up";
    std::array<char, 32> points{};
    std::snprintf(points.data(), points.size(), "%g", *r.points * 100.0);
    const std::string unit = *r.points == 0.01 ? " percentage point" : " percentage points";
    return "amounts moved by " + format_percent(r.change, 1) + ", rates and shares by " +
           points.data() + unit + ", years by 1, down and up";
}

}  // namespace propsim_tools
