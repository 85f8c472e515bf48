// The area table: constant data, defined in the source that the build
// generates from the table's CSV (generators/area_table_csv.h).
#ifndef ZIPSTATS_AREA_TABLE_H
#define ZIPSTATS_AREA_TABLE_H

#include <cstdint>

#include "zipstats.h"

namespace zipstats {

inline constexpr double NOT_AVAILABLE = ZIPSTATS_NOT_AVAILABLE;
inline constexpr int AREA_COUNT = ZIPSTATS_AREA_COUNT;
inline constexpr int STATISTIC_COUNT = ZIPSTATS_STATISTIC_COUNT;

#define ZIPSTATS_NAME_(number, name, ...) #name,
inline constexpr const char* STATISTIC_NAMES[] = {ZIPSTATS_STATISTICS(ZIPSTATS_NAME_)};
#undef ZIPSTATS_NAME_
static_assert(sizeof STATISTIC_NAMES / sizeof STATISTIC_NAMES[0] == STATISTIC_COUNT,
              "ZIPSTATS_STATISTIC_COUNT counts the rows of ZIPSTATS_STATISTICS");

// Keys are five-digit codes, below CODE_LIMIT.
inline constexpr int CODE_LIMIT = 100000;

using row_number = std::uint16_t;
inline constexpr row_number NO_ROW = 0xFFFF;
static_assert(AREA_COUNT < NO_ROW, "every row needs a row number other than NO_ROW");

// A direct index, measured several times faster than bisecting the keys
// (200 KB of row numbers): the row of every code below CODE_LIMIT, NO_ROW for
// a code not in the table. Rows are in ascending key order.
extern const row_number area_row_of_code[CODE_LIMIT];

// Row records: the statistics of a row, in output order, lie side by side, so
// that a lookup reads two cache lines rather than thirteen.
extern const double area_statistics[AREA_COUNT][STATISTIC_COUNT];

}  // namespace zipstats

#endif
