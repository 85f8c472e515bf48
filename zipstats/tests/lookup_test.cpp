// census_lookup through the built library: the documented rows, absent codes,
// exact values and locations that coincide.
#include <array>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "census_lookup_host.h"
#include "shipped_table.h"

namespace zipstats_test {
namespace {

constexpr double N = NOT_AVAILABLE;

struct documented_row {
    int zip_code;
    std::array<double, STATISTIC_COUNT> statistics;
};

// The documented sample rows: the first and the last, a complete one, one
// lacking everything, and those holding the end values of outputs 1, 3 and 8.
const documented_row DOCUMENTED_ROWS[] = {
    {601, {9888, 0.109, 249, 0.417, 0.129, 0.192, 0.262, 57200, 0.014, 0.838, 0.282, N, N}},
    {1012, {50938, 0.232, 594, 0, 0.3, 0.7, 0, 125400, 0.048, 0.175, 0.052, 0.0403, 0.0082}},
    {1244, {N, N, N, N, N, N, N, N, N, N, N, N, N}},
    {4762, {31000, 0.241, 99, 0, 0.407, 0.185, 0.407, 61200, 0.019, 0.425, 0.128, -0.104, 0.0242}},
    {8625, {N, 0.022, 575, 0, 1, 0, 0, N, N, N, 1, N, N}},
    {10165, {2499, 1, 1875, 0, 0, 1, 0, N, 0, 1, 1, N, N}},
    {22954, {20625, 0.118, N, 0, 0.429, 0, 0.571, 9999, 0, 0.667, 0.412, N, N}},
    {94027,
     {200001, 0.756, 2001, 0, 0.25, 0.125, 0.625, 1000001, 0.751, 0.023, 0.017, 0.0767, 0.0718}},
    {99950, {37708, 0.152, 246, 0, 0.409, 0.318, 0.273, N, 0, 0.476, 1, -0.0146, N}},
};

void PrintTo(const documented_row& row, std::ostream* out) { *out << row.zip_code; }

class DocumentedRow : public shipped_table_fixture<::testing::TestWithParam<documented_row>> {};

TEST_P(DocumentedRow, ComesOutBitForBit)
{
    const documented_row& row = GetParam();
    const lookup_result r = look_up(row.zip_code);
    for (int s = 0; s < STATISTIC_COUNT; ++s) {
        EXPECT_EQ(bits_of(r.statistics[s]), bits_of(row.statistics[s]))
            << "output " << s + 1 << ": " << r.statistics[s] << ", documented "
            << row.statistics[s];
    }
    EXPECT_EQ(bits_of(r.reserved_output), bits_of(N));
    EXPECT_EQ(bits_of(r.returned), bits_of(0.0));
}

INSTANTIATE_TEST_SUITE_P(SampleRows, DocumentedRow, ::testing::ValuesIn(DOCUMENTED_ROWS),
                         [](const auto& info) { return std::to_string(info.param.zip_code); });

TEST_F(ShippedTable, ValuesPassWithoutArithmetic)
{
    // The doubles nearest to 0.109 and -0.0146, written out bit by bit.
    EXPECT_EQ(bits_of(look_up(601).statistics[1]), 0x3FBBE76C8B439581u);
    EXPECT_EQ(bits_of(look_up(99950).statistics[11]), 0xBF8DE69AD42C3C9Fu);
}

// Codes in no table: outside the five-digit range, and codes that a search
// folding or truncating its argument would take for 601. Then codes that the
// documented table lacks: between and beside keys, and above the last.
struct absent_code {
    int zip_code;
    bool absent_from_any_table;
};

const absent_code ABSENT_CODES[] = {
    {0, true},      {-1, true},     {INT_MIN, true}, {INT_MAX, true},
    {100000, true}, {100601, true}, {-601, true},    {601 - 65536, true},
    {600, false},   {605, false},   {99951, false},  {99999, false},
};

void PrintTo(const absent_code& c, std::ostream* out) { *out << c.zip_code; }

class AbsentCode : public ::testing::TestWithParam<absent_code> {};

TEST_P(AbsentCode, GivesNotAvailableEverywhereAndReturnsZero)
{
    if (!GetParam().absent_from_any_table && !ZIPSTATS_SHIPPED_TABLE) {
        GTEST_SKIP() << "a table of one's own may hold this code";
    }
    const lookup_result r = look_up(GetParam().zip_code);
    for (int s = 0; s < STATISTIC_COUNT; ++s) {
        EXPECT_EQ(bits_of(r.statistics[s]), bits_of(N)) << "output " << s + 1;
    }
    EXPECT_EQ(bits_of(r.reserved_output), bits_of(N));
    EXPECT_EQ(bits_of(r.returned), bits_of(0.0));
}

INSTANTIATE_TEST_SUITE_P(Codes, AbsentCode, ::testing::ValuesIn(ABSENT_CODES),
                         [](const auto& info) {
                             std::string name = std::to_string(info.param.zip_code);
                             if (name[0] == '-') name.replace(0, 1, "minus_");
                             return name;
                         });

// Some of the fourteen locations are one: the stores happen in the order
// reserved_output, then outputs 1 to 13, so the shared location ends holding
// the value of the last of its parameters in that order.
constexpr int RESERVED = 0;  // the other parameters by output number, 1 to 13

struct shared_location_case {
    const char* name;
    int zip_code;
    std::vector<int> sharing;  // parameters passed the same location
    double expected;           // what it ends holding
};

void PrintTo(const shared_location_case& c, std::ostream* out) { *out << c.name; }

class SharedLocation
    : public shipped_table_fixture<::testing::TestWithParam<shared_location_case>> {};

TEST_P(SharedLocation, HoldsTheValueStoredLast)
{
    const shared_location_case& c = GetParam();
    const lookup_result separate = look_up(c.zip_code);

    double shared = UNWRITTEN;
    std::array<double, STATISTIC_COUNT + 1> own;  // by parameter, RESERVED first
    own.fill(UNWRITTEN);
    std::array<double*, STATISTIC_COUNT + 1> location;
    for (int p = 0; p <= STATISTIC_COUNT; ++p) location[p] = &own[p];
    for (int p : c.sharing) location[p] = &shared;
    const double returned = loaded_census_lookup()(
        c.zip_code, location[1], location[2], location[3], location[4], location[5], location[6],
        location[7], location[8], location[9], location[10], location[11], location[12],
        location[13], location[RESERVED]);

    EXPECT_EQ(bits_of(shared), bits_of(c.expected));
    EXPECT_EQ(bits_of(returned), bits_of(0.0));
    for (int p = 1; p <= STATISTIC_COUNT; ++p) {
        if (location[p] == &own[p]) {
            EXPECT_EQ(bits_of(own[p]), bits_of(separate.statistics[p - 1])) << "output " << p;
        }
    }
    if (location[RESERVED] == &own[RESERVED]) {
        EXPECT_EQ(bits_of(own[RESERVED]), bits_of(N));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Coinciding, SharedLocation,
    ::testing::Values(shared_location_case{"ReservedAndOutput1", 601, {RESERVED, 1}, 9888},
                      shared_location_case{"Output13AndReserved", 1012, {13, RESERVED}, 0.0082},
                      shared_location_case{"Outputs1And2", 601, {1, 2}, 0.109},
                      shared_location_case{"Outputs4And12", 1012, {4, 12}, 0.0403},
                      shared_location_case{"AllFourteen",
                                           1012,
                                           {RESERVED, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
                                           0.0082},
                      shared_location_case{"AllFourteenAbsentCode",
                                           605,
                                           {RESERVED, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
                                           N}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zipstats_test
