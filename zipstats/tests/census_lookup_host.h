// The built libzipstats.so, loaded as a host loads it: by path with dlopen,
// its export found by its plain name with dlsym.
#ifndef ZIPSTATS_TESTS_CENSUS_LOOKUP_HOST_H
#define ZIPSTATS_TESTS_CENSUS_LOOKUP_HOST_H

#include <array>
#include <bit>
#include <cstdint>

#include "zipstats.h"

namespace zipstats_test {

inline constexpr int STATISTIC_COUNT = 13;
inline constexpr double NOT_AVAILABLE = ZIPSTATS_NOT_AVAILABLE;
// A value no call may leave behind: every location starts out holding it.
inline constexpr double UNWRITTEN = 12345.678;

using census_lookup_function = decltype(&census_lookup);

// Everything one call hands back, each location separate.
struct lookup_result {
    std::array<double, STATISTIC_COUNT> statistics;
    double reserved_output;
    double returned;
};

inline std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

// The export of the library, loaded once for the whole test program (a failure
// to load it stops the program with a message).
census_lookup_function loaded_census_lookup();

// Calls the export with fourteen separate locations, each holding UNWRITTEN.
lookup_result look_up(int zip_code);

}  // namespace zipstats_test

#endif
