// One fuzz input decoded into every argument of a simulation call.
//
// Layout of the bytes (all little-endian, missing bytes read as zero):
//   1 byte   entry, modulo 8: 0 tester2; 1 propsim_simulate with the trace handed to a
//            callback (and run again without trace); else propsim_simulate
//            without trace, the cheap case most inputs take
//   4 bytes  seed of propsim_simulate
//   the scalar parameters 11 to 32 of tester2 in their order: 8 bytes per
//            double, 4 per int (draw factors, holding_years, measure)
//   the caller's trial_results: 1 byte form, then
//            form 0: one double for every entry
//            form 1: a, b: entry k is a + k * b
//            form 2: a count byte n, then n + 1 doubles, repeated in turn
//            form 3: a count byte n, then n + 1 bytes, each choosing one
//                    awkward value (NaN, infinities, -0, NO_SOLUTION, ...)
//   the 13 series (parameters 1 to 10, then 34 to 36): 1 byte form, then
//            form 0: one double for all 30 years
//            form 1: start, growth: each year is the last times (1 + growth)
//            form 2: 30 doubles
#pragma once

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "byte_reader.h"
#include "propsim.h"
#include "scenario_field_tables.h"

namespace fuzz {

inline constexpr int YEARS = PROPSIM_YEAR_COUNT;

enum class entry_kind { tester2, simulate_with_callback, simulate_quiet };

// Values that tend to find the corners of the arithmetic and the sort.
inline const std::array<double, 16>& awkward_values()
{
    static const std::array<double, 16> values = {std::numeric_limits<double>::quiet_NaN(),
                                                  -std::numeric_limits<double>::quiet_NaN(),
                                                  std::numeric_limits<double>::infinity(),
                                                  -std::numeric_limits<double>::infinity(),
                                                  -0.0,
                                                  0.0,
                                                  PROPSIM_NO_SOLUTION,
                                                  -1e10,
                                                  1e10,
                                                  std::numeric_limits<double>::denorm_min(),
                                                  DBL_MAX,
                                                  -DBL_MAX,
                                                  1.0,
                                                  -1.0,
                                                  1e300,
                                                  -100000000.0};
    return values;
}

struct simulation_input {
    entry_kind entry = entry_kind::simulate_quiet;
    std::uint32_t seed = 0;
    // Each series is its own allocation of exactly 30 doubles, so that a read
    // past year 29 leaves it and the address sanitizer reports it.
    std::array<std::unique_ptr<double[]>, SERIES_COUNT> series;
    propsim_scenario scenario{};
    std::vector<double> caller_results = std::vector<double>(PROPSIM_TRIAL_COUNT);
};

inline void read_series(byte_reader& in, double* out)
{
    switch (in.next_byte() % 3) {
    case 0: {
        const double v = in.next_double();
        for (int y = 0; y < YEARS; ++y) out[y] = v;
        break;
    }
    case 1: {
        double v = in.next_double();
        const double growth = in.next_double();
        for (int y = 0; y < YEARS; ++y) {
            out[y] = v;
            v = v * (1.0 + growth);
        }
        break;
    }
    default:
        for (int y = 0; y < YEARS; ++y) out[y] = in.next_double();
    }
}

inline void read_caller_results(byte_reader& in, std::vector<double>& out)
{
    const std::size_t count = out.size();
    switch (in.next_byte() % 4) {
    case 0: {
        const double v = in.next_double();
        for (double& x : out) x = v;
        break;
    }
    case 1: {
        const double a = in.next_double();
        const double b = in.next_double();
        for (std::size_t k = 0; k < count; ++k) out[k] = a + static_cast<double>(k) * b;
        break;
    }
    case 2: {
        std::vector<double> cycle(in.next_byte() + 1u);
        for (double& x : cycle) x = in.next_double();
        for (std::size_t k = 0; k < count; ++k) out[k] = cycle[k % cycle.size()];
        break;
    }
    default: {
        std::vector<double> cycle(in.next_byte() + 1u);
        for (double& x : cycle) x = awkward_values()[in.next_byte() % awkward_values().size()];
        for (std::size_t k = 0; k < count; ++k) out[k] = cycle[k % cycle.size()];
    }
    }
}

inline simulation_input read_simulation_input(byte_reader& in)
{
    simulation_input c;
    const int entry = in.next_byte() % 8;
    c.entry = entry == 0   ? entry_kind::tester2
              : entry == 1 ? entry_kind::simulate_with_callback
                           : entry_kind::simulate_quiet;
    c.seed = in.next<std::uint32_t>();

    // The scalars in the order of propsim_scenario's members, which is the
    // order of tester2's parameters 11 to 32.
    propsim_scenario& s = c.scenario;
#define FUZZ_READ_number_(name) s.name = in.next_double();
#define FUZZ_READ_whole_(name) s.name = in.next_int();
#define FUZZ_READ_(name, kind, ...) FUZZ_READ_##kind##_(name)
    PROPSIM_NUMBER_FIELDS(FUZZ_READ_)
    PROPSIM_SETTING_FIELDS(FUZZ_READ_)
#undef FUZZ_READ_
#undef FUZZ_READ_number_
#undef FUZZ_READ_whole_

    read_caller_results(in, c.caller_results);

    for (auto& p : c.series) {
        p = std::make_unique<double[]>(YEARS);
        read_series(in, p.get());
    }
    for (int k = 0; k < SERIES_COUNT; ++k) s.*SERIES_FIELDS[k] = c.series[k].get();
    return c;
}

}  // namespace fuzz
