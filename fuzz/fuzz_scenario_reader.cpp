// Fuzzes the scenario-file reader of the propsim program with any bytes as
// the file's text: it never throws, and gives either a scenario within the
// reader's rules or an error with a message and, for malformed JSON, a
// position inside the text. Reading the same text twice gives the same, and
// the plausibility check of a scenario read names a field in every warning.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <variant>

#include "line_count.h"
#include "measures.h"
#include "plausibility.h"
#include "require.h"
#include "scenario_field_tables.h"
#include "scenario_file.h"

namespace {

using namespace fuzz;
using namespace propsim_tools;

// Bitwise equality of every number of two scenarios, their rules' growth
// included, and of their texts.
bool same_scenario(const scenario_input& a, const scenario_input& b)
{
    const propsim_scenario x = scenario_view(a, a.measure.value_or(0), a.holding_years);
    const propsim_scenario y = scenario_view(b, b.measure.value_or(0), b.holding_years);
    for (const auto field : SERIES_FIELDS)
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit on purpose
        if (std::memcmp(x.*field, y.*field, PROPSIM_YEAR_COUNT * sizeof(double)) != 0) return false;
    for (const auto field : SCALAR_FIELDS)
        if (std::bit_cast<std::uint64_t>(x.*field) != std::bit_cast<std::uint64_t>(y.*field))
            return false;
    return x.draw_for_shortfall == y.draw_for_shortfall &&
           x.draw_for_capital == y.draw_for_capital && a.measure == b.measure &&
           a.holding_years == b.holding_years && a.name == b.name &&
           a.description == b.description && a.currency == b.currency &&
           std::equal(a.rule_growths.begin(), a.rule_growths.end(), b.rule_growths.begin(),
                      b.rule_growths.end(), [](const rule_growth& g, const rule_growth& h) {
                          return g.path == h.path && std::bit_cast<std::uint64_t>(g.rate) ==
                                                         std::bit_cast<std::uint64_t>(h.rate);
                      });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const scenario_parse_result result = parse_scenario(text);
    const scenario_parse_result again = parse_scenario(text);
    require(result.index() == again.index(), "the same text was read two ways");

    if (const auto* error = std::get_if<scenario_error>(&result)) {
        require(!error->message.empty(), "an error without a message");
        const bool positioned = error->line != 0 || error->column != 0;
        if (positioned)
            require(error->line >= 1 && error->column >= 1 &&
                        static_cast<std::size_t>(error->line) <= line_count(text),
                    "an error names a position outside the text");
        const auto& second = std::get<scenario_error>(again);
        require(second.message == error->message && second.line == error->line &&
                    second.column == error->column,
                "the same text gave another error");
        return 0;
    }
    const scenario_input& scenario = std::get<scenario_input>(result);
    require(!scenario.measure || find_measure(*scenario.measure) != nullptr,
            "a scenario with a number that names no measure");
    require(scenario.holding_years >= 0 && scenario.holding_years <= PROPSIM_YEAR_COUNT,
            "a scenario with a holding period outside 1 to 30");
    require(same_scenario(scenario, std::get<scenario_input>(again)),
            "the same text gave another scenario");
    for (const plausibility_warning& w : plausibility_warnings(scenario))
        require(!w.field.empty() && !w.message.empty(), "a warning without a field or message");
    return 0;
}
