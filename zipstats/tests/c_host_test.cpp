// The library from a C host: the header's constants, and a call made from C99.
#include <array>

#include <gtest/gtest.h>

#include "census_lookup_host.h"
#include "header_c99.h"

namespace zipstats_test {
namespace {

TEST(CHost, SeesTheHeaderConstants)
{
    EXPECT_EQ(bits_of(zipstats_not_available_from_c()), bits_of(-99999.0));
    EXPECT_EQ(zipstats_area_count_from_c(), 32038);
}

TEST(CHost, CallsTheExport)
{
    std::array<double, 14> outputs;
    outputs.fill(UNWRITTEN);
    EXPECT_EQ(bits_of(zipstats_call_from_c(loaded_census_lookup(), 0, outputs.data())),
              bits_of(0.0));
    for (double v : outputs) EXPECT_EQ(bits_of(v), bits_of(NOT_AVAILABLE));
}

}  // namespace
}  // namespace zipstats_test
