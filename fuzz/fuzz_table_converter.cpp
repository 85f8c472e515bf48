// Fuzzes the area table converter's parser with any bytes as CSV text: every
// input gives either a table that obeys the table's rules, and then converts
// to source, or an error that names a line of the text and a problem.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "area_table_csv.h"
#include "line_count.h"
#include "require.h"

namespace {

using namespace fuzz;
using namespace zipstats_tools;

void check_table(std::string_view text, const std::vector<area_row>& rows)
{
    require(rows.size() <= MAX_ROWS, "a table has more rows than the index can number");
    int last_key = 0;
    for (const area_row& row : rows) {
        require(row.zip_code >= LOWEST_KEY && row.zip_code <= HIGHEST_KEY, "a key out of range");
        require(row.zip_code > last_key, "keys are not strictly ascending");
        last_key = row.zip_code;
        for (const auto& statistic : row.statistics)
            require(!statistic || std::isfinite(*statistic), "a statistic is not finite");
    }
    const std::string source = area_table_source(rows, "fuzz.csv");
    require(!source.empty(), "a table converted to no source");
    require(source == area_table_source(rows, "fuzz.csv"), "the same rows gave another source");

    require(std::holds_alternative<std::vector<area_row>>(parse_area_table(text, rows.size())),
            "a table was refused when asked for its own number of rows");
    require(std::holds_alternative<table_error>(parse_area_table(text, rows.size() + 1)),
            "a table was accepted with a number of rows it does not have");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const parse_result result = parse_area_table(text);
    if (const auto* error = std::get_if<table_error>(&result)) {
        require(!error->problem.empty(), "an error without a problem");
        require(error->line >= 1 && error->line <= line_count(text) + 1,
                "an error names a line the text does not have");
    } else {
        check_table(text, std::get<std::vector<area_row>>(result));
    }
    return 0;
}
