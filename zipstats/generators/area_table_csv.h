// The area table's CSV form, and the C++ source the library is built from.
//
// A table is a header line, then one line per area: the key and the thirteen
// statistics in output order, separated by commas, a missing statistic written
// as an empty field. Keys are whole numbers from 1 to 99999 in strictly
// ascending order (leading zeros allowed); statistics are plain decimals
// (an optional minus sign, digits, optionally a point and more digits) with at
// most their column's number of decimal places. Lines may end in CRLF.
#ifndef ZIPSTATS_TOOLS_AREA_TABLE_CSV_H
#define ZIPSTATS_TOOLS_AREA_TABLE_CSV_H

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zipstats.h"

namespace zipstats_tools {

inline constexpr int STATISTIC_COUNT = ZIPSTATS_STATISTIC_COUNT;
inline constexpr int LOWEST_KEY = 1;
inline constexpr int HIGHEST_KEY = 99999;
// The library's index holds 16-bit row numbers, 65535 marking a code that is
// not in the table.
inline constexpr std::size_t MAX_ROWS = 65535 - 1;

struct table_column {
    std::string_view name;
    int max_decimal_places;
};

// The key, then the statistics in output order, each with the decimal
// places of its kind: none for the amounts, three for the shares, four for
// the signed ratios.
#define ZIPSTATS_TABLE_COLUMN_(number, name, kind, places, description) table_column{#name, places},
inline constexpr std::array TABLE_COLUMNS{table_column{"zip_code", 0},
                                          ZIPSTATS_STATISTICS(ZIPSTATS_TABLE_COLUMN_)};
#undef ZIPSTATS_TABLE_COLUMN_
static_assert(TABLE_COLUMNS.size() == 1 + STATISTIC_COUNT);

struct area_row {
    int zip_code;
    // Each the double nearest to the field's decimal text; empty if missing.
    std::array<std::optional<double>, STATISTIC_COUNT> statistics;
};

struct table_error {
    std::size_t line;  // 1-based line of the CSV text
    std::string problem;
};

using parse_result = std::variant<std::vector<area_row>, table_error>;

// Parses and checks a whole table. With required_rows, a table of any other
// number of rows is an error too.
parse_result parse_area_table(std::string_view csv_text,
                              std::optional<std::size_t> required_rows = std::nullopt);

// The C++ source that defines the library's constant table from `rows` (see
// src/area_table.h): the row of every code from 0 to HIGHEST_KEY, and the
// statistics of every row. csv_name appears only in its "generated from"
// line. The same rows always give the same text, each double written exactly
// as a hexadecimal literal.
std::string area_table_source(const std::vector<area_row>& rows, std::string_view csv_name);

}  // namespace zipstats_tools

#endif
