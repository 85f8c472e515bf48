// The table as the built library hands it out: every code from 1 to 99999
// walked through the export. Which codes are keys comes from the CSV the
// library was built from, since a row lacking all thirteen statistics answers
// exactly as a code that is not in the table; every value comes from the export.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "area_table_csv.h"
#include "census_lookup_host.h"
#include "shipped_table.h"

namespace zipstats_test {
namespace {

constexpr int LAST_CODE = 99999;

struct table_row {
    int zip_code;
    std::array<double, STATISTIC_COUNT> statistics;
};

std::vector<zipstats_tools::area_row> rows_of_built_csv()
{
    std::ifstream in(ZIPSTATS_TABLE_CSV, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = zipstats_tools::parse_area_table(text.str());
    if (auto* error = std::get_if<zipstats_tools::table_error>(&parsed)) {
        ADD_FAILURE() << ZIPSTATS_TABLE_CSV << ":" << error->line << ": " << error->problem;
        return {};
    }
    return std::get<std::vector<zipstats_tools::area_row>>(std::move(parsed));
}

// Every key of the table with what the export gives for it, in key order.
const std::vector<table_row>& exported_table()
{
    static const std::vector<table_row> table = [] {
        std::vector<table_row> rows;
        for (const auto& csv_row : rows_of_built_csv()) {
            rows.push_back({csv_row.zip_code, look_up(csv_row.zip_code).statistics});
        }
        return rows;
    }();
    return table;
}

TEST(BuiltTable, ExportHandsOutTheCsvBitForBitAndNothingElse)
{
    std::map<int, std::array<double, STATISTIC_COUNT>> expected;
    for (const auto& row : rows_of_built_csv()) {
        auto& statistics = expected[row.zip_code];
        for (int s = 0; s < STATISTIC_COUNT; ++s)
            statistics[s] = row.statistics[s].value_or(NOT_AVAILABLE);
    }
    ASSERT_FALSE(expected.empty());
    int wrong = 0;
    for (int code = 1; code <= LAST_CODE && wrong < 10; ++code) {
        const lookup_result r = look_up(code);
        const auto found = expected.find(code);
        for (int s = 0; s < STATISTIC_COUNT; ++s) {
            const double want = found == expected.end() ? NOT_AVAILABLE : found->second[s];
            if (bits_of(r.statistics[s]) != bits_of(want)) {
                ADD_FAILURE() << "code " << code << " output " << s + 1 << ": " << r.statistics[s]
                              << ", expected " << want;
                ++wrong;
            }
        }
        if (bits_of(r.reserved_output) != bits_of(NOT_AVAILABLE) || bits_of(r.returned) != 0) {
            ADD_FAILURE() << "code " << code << ": reserved_output or result wrong";
            ++wrong;
        }
    }
}

TEST(BuiltTable, AnswersDoNotDependOnEarlierCalls)
{
    // Walked backwards now, after the forward walk that built exported_table.
    const auto& table = exported_table();
    ASSERT_FALSE(table.empty());
    for (auto row = table.rbegin(); row != table.rend(); ++row) {
        const lookup_result r = look_up(row->zip_code);
        for (int s = 0; s < STATISTIC_COUNT; ++s) {
            ASSERT_EQ(bits_of(r.statistics[s]), bits_of(row->statistics[s]))
                << "code " << row->zip_code;
        }
    }
}

// ---------------------------------------------------------------------------
// The documented facts of the table, on the shipped specimen.

TEST_F(ShippedTable, KeysAreTheDocumentedOnes)
{
    const auto& table = exported_table();
    ASSERT_EQ(table.size(), static_cast<std::size_t>(ZIPSTATS_AREA_COUNT));
    EXPECT_EQ(table.front().zip_code, 601);
    EXPECT_EQ(table.back().zip_code, 99950);
    std::set<int> keys;
    for (const auto& row : table) keys.insert(row.zip_code);
    const auto keys_from = [&](int low, int high) {
        return std::distance(keys.lower_bound(low), keys.upper_bound(high));
    };
    EXPECT_EQ(keys_from(1, 999), 125);
    EXPECT_EQ(keys_from(1000, 9999), 2299);
    EXPECT_EQ(keys_from(10000, LAST_CODE), 29614);
    for (int present : {604, 606, 1244}) EXPECT_EQ(keys.count(present), 1u) << present;
    for (int absent : {600, 605}) EXPECT_EQ(keys.count(absent), 0u) << absent;
}

// What is documented of one output; values other than the lowest and the
// highest lie from others_from to others_to, on multiples of `grid`.
struct output_facts {
    int output;
    int decimal_places;
    double lowest;
    int lowest_rows;
    double highest;
    int highest_rows;
    double others_from;
    double others_to;
    double grid;
    double median;
    int missing_rows;
    int negative_rows;
};

const output_facts OUTPUT_FACTS[] = {
    {1, 0, 2499, 5, 200001, 10, 3750, 200000, 1, 36205, 149, 0},
    {2, 3, 0, 752, 1, 12, 0.001, 0.999, 0.001, 0.141, 97, 0},
    {3, 0, 99, 34, 2001, 33, 100, 2000, 1, 465, 1333, 0},
    {4, 3, 0, 14083, 1, 15, 0.001, 0.999, 0.001, 0.011, 680, 0},
    {5, 3, 0, 4257, 1, 97, 0.001, 0.999, 0.001, 0.19, 680, 0},
    {6, 3, 0, 1182, 1, 453, 0.001, 0.999, 0.001, 0.39, 680, 0},
    {7, 3, 0, 885, 1, 702, 0.001, 0.999, 0.001, 0.36, 680, 0},
    {8, 0, 9999, 76, 1000001, 45, 10000, 996000, 100, 82700, 452, 0},
    {9, 3, 0, 2653, 1, 9, 0.001, 0.999, 0.001, 0.055, 149, 0},
    {10, 3, 0, 237, 1, 66, 0.001, 0.999, 0.001, 0.324, 149, 0},
    {11, 3, 0, 532, 1, 97, 0.001, 0.999, 0.001, 0.212, 148, 0},
    {12, 4, -0.1591, 1, 0.301, 1, -0.159, 0.3009, 0.0001, 0.0307, 5301, 1207},
    {13, 4, -0.2676, 1, 0.3883, 1, -0.2675, 0.3882, 0.0001, 0.0448, 4340, 1756},
};

// The count of units of the last decimal place in `value`, if `value` is
// exactly the double nearest to a decimal with that many places.
std::optional<long long> decimal_units(double value, int places)
{
    const double scale = std::pow(10.0, places);
    const long long units = std::llround(value * scale);
    // Both operands are exact, so the quotient is the double nearest the decimal.
    if (static_cast<double>(units) / scale != value) return std::nullopt;
    return units;
}

void PrintTo(const output_facts& f, std::ostream* out) { *out << "output " << f.output; }

class OutputFacts : public shipped_table_fixture<::testing::TestWithParam<output_facts>> {};

TEST_P(OutputFacts, HoldOnTheShippedTable)
{
    const output_facts& f = GetParam();
    std::vector<double> present;
    for (const auto& row : exported_table()) {
        const double v = row.statistics[f.output - 1];
        if (v != NOT_AVAILABLE) present.push_back(v);
    }
    ASSERT_FALSE(present.empty());
    std::sort(present.begin(), present.end());

    EXPECT_EQ(ZIPSTATS_AREA_COUNT - static_cast<int>(present.size()), f.missing_rows);
    EXPECT_EQ(present.front(), f.lowest);
    EXPECT_EQ(present.back(), f.highest);
    EXPECT_EQ(std::count(present.begin(), present.end(), f.lowest), f.lowest_rows);
    EXPECT_EQ(std::count(present.begin(), present.end(), f.highest), f.highest_rows);
    EXPECT_EQ(present[(present.size() - 1) / 2], f.median);
    EXPECT_EQ(present[present.size() / 2], f.median);
    EXPECT_EQ(std::count_if(present.begin(), present.end(), [](double v) { return v < 0; }),
              f.negative_rows);

    const long long grid_units = *decimal_units(f.grid, f.decimal_places);
    int off = 0;
    for (double v : present) {
        const auto units = decimal_units(v, f.decimal_places);
        const bool end_value = v == f.lowest || v == f.highest;
        const bool fits =
            units &&
            (end_value || (v >= f.others_from && v <= f.others_to && *units % grid_units == 0));
        if (!fits && off++ < 5) ADD_FAILURE() << "output " << f.output << " holds " << v;
    }
}

INSTANTIATE_TEST_SUITE_P(EachOutput, OutputFacts, ::testing::ValuesIn(OUTPUT_FACTS),
                         [](const auto& info) {
                             return "output_" + std::to_string(info.param.output);
                         });

// Bit s-1 set: the row lacks output s.
using missing_mask = unsigned;
constexpr missing_mask LACKS_ALL = (1u << STATISTIC_COUNT) - 1;
constexpr missing_mask lacks(int output) { return 1u << (output - 1); }

missing_mask missing_of(const std::array<double, STATISTIC_COUNT>& statistics)
{
    missing_mask mask = 0;
    for (int s = 0; s < STATISTIC_COUNT; ++s) {
        if (statistics[s] == NOT_AVAILABLE) mask |= 1u << s;
    }
    return mask;
}

TEST_F(ShippedTable, MissingValuesFollowTheDocumentedPattern)
{
    std::map<int, missing_mask> missing;
    for (const auto& row : exported_table()) missing[row.zip_code] = missing_of(row.statistics);
    ASSERT_EQ(missing.size(), static_cast<std::size_t>(ZIPSTATS_AREA_COUNT));

    // Outputs missing together, and each other output its own set of rows.
    const std::vector<missing_mask> together = {lacks(1) | lacks(9) | lacks(10),
                                                lacks(4) | lacks(5) | lacks(6) | lacks(7)};
    for (const missing_mask group : together) {
        for (const auto& [code, mask] : missing) {
            EXPECT_TRUE((mask & group) == 0 || (mask & group) == group) << "code " << code;
        }
    }
    std::set<std::set<int>> distinct_sets;
    for (int output : {1, 2, 3, 4, 8, 11, 12, 13}) {
        std::set<int> rows;
        for (const auto& [code, mask] : missing) {
            if (mask & lacks(output)) rows.insert(code);
        }
        distinct_sets.insert(rows);
    }
    EXPECT_EQ(distinct_sets.size(), 8u);

    int lacking_all = 0, lacking_11 = 0, lacking_11_with_2 = 0, complete = 0;
    std::vector<int> lacking_1_with_11;
    for (const auto& [code, mask] : missing) {
        lacking_all += mask == LACKS_ALL;
        complete += mask == 0;
        if (mask & lacks(11)) {
            ++lacking_11;
            lacking_11_with_2 += mask == (LACKS_ALL & ~lacks(2));
            EXPECT_EQ(mask | lacks(2), LACKS_ALL) << "code " << code;
        }
        if ((mask & lacks(1)) && !(mask & lacks(11))) lacking_1_with_11.push_back(code);
    }
    EXPECT_EQ(lacking_all, 93);
    EXPECT_EQ(missing[1244], LACKS_ALL);
    EXPECT_EQ(lacking_11, 148);
    EXPECT_EQ(lacking_11_with_2, 55);
    EXPECT_EQ(lacking_1_with_11, std::vector<int>{8625});
    EXPECT_EQ(complete, 26512);
}

TEST_F(ShippedTable, SharesFourToSevenAddUpToOne)
{
    std::map<long long, int> rows_by_sum;  // in thousandths
    for (const auto& row : exported_table()) {
        if (row.statistics[3] == NOT_AVAILABLE) continue;
        long long sum = 0;
        bool all_zero = true;
        for (int s = 3; s <= 6; ++s) {
            sum += std::llround(row.statistics[s] * 1000.0);
            all_zero = all_zero && row.statistics[s] == 0.0;
        }
        EXPECT_FALSE(all_zero) << "code " << row.zip_code;
        ++rows_by_sum[sum];
    }
    const std::map<long long, int> documented = {
        {999, 4039}, {1000, 22900}, {1001, 4410}, {1002, 9}};
    EXPECT_EQ(rows_by_sum, documented);
}

// ---------------------------------------------------------------------------
// One checksum over every row and value: any change to the shipped table
// changes it. After a deliberate change (a new specimen from
// generators/generate_sample_table.py), run this test and record the value it
// prints in SHIPPED_TABLE_CHECKSUM.

constexpr std::uint64_t SHIPPED_TABLE_CHECKSUM = 0xABD679EF4183EDF7;

// 64-bit FNV-1a over the bytes of `value`, least significant first, so that
// the sum is the same on every machine.
void fnv1a_add(std::uint64_t& hash, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        hash ^= (value >> (8 * i)) & 0xFF;
        hash *= 0x100000001B3u;
    }
}

TEST_F(ShippedTable, ChecksumOverEveryRowIsTheRecordedOne)
{
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const auto& row : exported_table()) {
        fnv1a_add(hash, static_cast<std::uint32_t>(row.zip_code), 4);
        for (double v : row.statistics) fnv1a_add(hash, bits_of(v), 8);
    }
    EXPECT_EQ(hash, SHIPPED_TABLE_CHECKSUM) << "the table's checksum is 0x" << std::hex << hash;
}

}  // namespace
}  // namespace zipstats_test
