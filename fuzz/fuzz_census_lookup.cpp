// Fuzzes census_lookup with any int codes, four bytes each, and checks every
// call: all fourteen locations written once and nothing around them, the
// result 0.0, NOT_AVAILABLE wherever no row applies, and the same answer on
// every call for the same code.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "byte_reader.h"
#include "canary_buffer.h"
#include "require.h"
#include "zipstats.h"

namespace {

using namespace fuzz;

constexpr int OUTPUT_COUNT = 14;  // thirteen statistics, then reserved_output
constexpr int LOWEST_KEY = 601;
constexpr int HIGHEST_KEY = 99950;

// Each location is a separate canary-framed buffer of one double.
struct lookup_outputs {
    canary_buffer<double> locations[OUTPUT_COUNT] = {
        canary_buffer<double>(1), canary_buffer<double>(1), canary_buffer<double>(1),
        canary_buffer<double>(1), canary_buffer<double>(1), canary_buffer<double>(1),
        canary_buffer<double>(1), canary_buffer<double>(1), canary_buffer<double>(1),
        canary_buffer<double>(1), canary_buffer<double>(1), canary_buffer<double>(1),
        canary_buffer<double>(1), canary_buffer<double>(1)};

    double operator[](int k) const { return locations[k][0]; }
    double* at(int k) { return locations[k].data(); }
};

double look_up(int code, lookup_outputs& o)
{
    return census_lookup(code, o.at(0), o.at(1), o.at(2), o.at(3), o.at(4), o.at(5), o.at(6),
                         o.at(7), o.at(8), o.at(9), o.at(10), o.at(11), o.at(12), o.at(13));
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

void check_code(int code)
{
    lookup_outputs first;
    const std::uint64_t untouched = bits(first[0]);
    require(look_up(code, first) == 0.0, "census_lookup returned something other than 0.0");
    for (const auto& location : first.locations)
        require(location.canaries_intact(), "a write outside a location");
    require(first[13] == ZIPSTATS_NOT_AVAILABLE, "reserved_output is not NOT_AVAILABLE");

    const bool outside_keys = code < LOWEST_KEY || code > HIGHEST_KEY;
    for (int k = 0; k < OUTPUT_COUNT - 1; ++k) {
        require(bits(first[k]) != untouched, "an output was not written");
        require(std::isfinite(first[k]), "a statistic is not a finite number");
        if (outside_keys)
            require(first[k] == ZIPSTATS_NOT_AVAILABLE, "a code outside the keys found a row");
    }

    lookup_outputs again;
    look_up(code, again);
    for (int k = 0; k < OUTPUT_COUNT; ++k)
        require(bits(again[k]) == bits(first[k]), "the same code gave another answer");

    // One location passed for every output ends holding statistic 13.
    double shared = 0.0;
    census_lookup(code, &shared, &shared, &shared, &shared, &shared, &shared, &shared, &shared,
                  &shared, &shared, &shared, &shared, &shared, &shared);
    require(bits(shared) == bits(first[12]), "a shared location does not hold the last store");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    byte_reader bytes(data, size);
    do check_code(bytes.next_int());
    while (bytes.left() > 0);
    return 0;
}
