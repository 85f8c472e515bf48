// Runs a fixed set of seeded simulations (and area lookups) and writes, for
// each, every output as the hexadecimal of its bits and its whole trace as
// standard output received it. Builds by different compilers at different
// optimisation levels must write the same bytes.
//
//   same_bits_driver DIRECTORY
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "propsim.h"
#include "propsim_fields.h"
#ifdef SAME_BITS_WITH_ZIPSTATS
#include "zipstats.h"
#endif

namespace {

constexpr int YEARS = PROPSIM_YEAR_COUNT;
using series = std::array<double, YEARS>;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

series growing(double start, double growth)
{
    series s;
    for (double& x : s) {
        x = start;
        start = start * (1.0 + growth);
    }
    return s;
}

series constant(double value)
{
    series s;
    s.fill(value);
    return s;
}

// One seeded call: its series, its scalars, and the caller's trial_results.
struct simulation_case {
    std::string name;
    std::uint32_t seed = 0;
    series gross_income = growing(100000.0, 0.03);
    series income_loss = growing(5000.0, 0.03);
    series market_value = growing(900000.0, 0.025);
    series deductible_expense = growing(30000.0, 0.02);
    series cash_expense = growing(32000.0, 0.02);
    series capital_addition = constant(4000.0);
    series interest_deduction = growing(45500.0, -0.02);
    series depreciation_deduction = constant(25000.0);
    series amortization_deduction = constant(400.0);
    series debt_balance = growing(690000.0, -0.03);
    series basis_reduction_a = growing(25000.0, 0.08);
    series basis_reduction_b = constant(0.0);
    series sale_tax_adjustment = constant(1000.0);
    propsim_scenario s{};
    std::vector<double> caller_results = std::vector<double>(PROPSIM_TRIAL_COUNT, 0.0);

    simulation_case(std::string case_name, std::uint32_t case_seed, int measure, int years)
        : name(std::move(case_name)), seed(case_seed)
    {
        // The series are pointed at by inputs().
#define SAME_BITS_NO_SERIES_(name, ...) .name = nullptr,
        // clang-format off
        s = propsim_scenario{
            PROPSIM_SERIES_FIELDS(SAME_BITS_NO_SERIES_)
            .purchase_price = 950000.0,
            .reserve_rate = 0.02,
            .initial_reserve = 15000.0,
            .draw_for_shortfall = 1,
            .draw_for_capital = 1,
            .taxable_floor = 0.0,
            .income_tax_rate = 0.33,
            .capital_gains_rate = 0.2,
            .recapture_rate = 0.25,
            .acquisition_cost = 15000.0,
            .selling_cost_rate = 0.05,
            .financing_cost = 12000.0,
            .loan_amount = 700000.0,
            .discount_rate = 0.09,
            .reserved_a = 0.0,
            .reserved_b = 0.0,
            .holding_years = years,
            .price_volatility = 0.1,
            .value_volatility = 0.12,
            .income_volatility = 0.08,
            .loss_volatility = 0.15,
            .measure = measure,
        };
        // clang-format on
#undef SAME_BITS_NO_SERIES_
    }

    propsim_scenario inputs() const
    {
        propsim_scenario in = s;
#define SAME_BITS_SERIES_(name, ...) in.name = name.data();
        PROPSIM_SERIES_FIELDS(SAME_BITS_SERIES_)
#undef SAME_BITS_SERIES_
        return in;
    }
};

// Every measure at holding periods 1, 10 and 30, then awkward inputs.
std::vector<simulation_case> all_cases()
{
    std::vector<simulation_case> cases;
    for (int measure = PROPSIM_NPV_AFTER_TAX; measure <= PROPSIM_NET_AFTER_TAX; ++measure)
        for (int years : {1, 10, 30})
            cases.emplace_back(
                "measure" + std::to_string(measure) + "_years" + std::to_string(years),
                1000u + 100u * measure + years, measure, years);

    auto add = [&](const char* name, int measure, int years) -> simulation_case& {
        return cases.emplace_back(name, 7000u + static_cast<std::uint32_t>(cases.size()), measure,
                                  years);
    };
    add("nan_price", 1, 10).s.purchase_price = NaN;
    {
        // Two NaN operands of opposite signs meet in the shocks.
        simulation_case& c = add("opposite_nans", 1, 10);
        c.s.purchase_price = -NaN;
        c.s.price_volatility = NaN;
        c.gross_income.fill(-NaN);
        c.s.income_volatility = NaN;
    }
    add("infinite_value_volatility", 2, 10).s.value_volatility = INF;
    add("nan_income_in_year_6", 3, 10).gross_income[5] = NaN;
    add("infinite_debt", 4, 30).debt_balance.fill(INF);
    for (double& v : add("huge_market_value", 1, 30).market_value) v = v * 1e300;
    add("huge_price_volatility", 5, 10).s.price_volatility = 1e308;
    add("price_2500000", 4, 10).s.purchase_price = 2500000.0;
    add("price_1e15", 5, 30).s.purchase_price = 1.234567e15;
    {
        simulation_case& c = add("zero_volatilities", 1, 10);
        c.s.price_volatility = c.s.value_volatility = c.s.income_volatility = c.s.loss_volatility =
            0.0;
    }
    {
        simulation_case& c = add("negative_volatilities", 3, 10);
        c.s.price_volatility = -1.5;
        c.s.value_volatility = -0.5;
        c.s.income_volatility = -0.3;
        c.s.loss_volatility = -0.2;
    }
    add("discount_minus_one", 2, 10).s.discount_rate = -1.0;
    add("subnormal_discount", 1, 10).s.discount_rate = 5e-324;
    {
        simulation_case& c = add("large_draw_factors", 4, 30);
        c.s.draw_for_shortfall = INT_MAX;
        c.s.draw_for_capital = INT_MIN;
    }
    add("years_0", 3, 0);
    add("years_31", 1, 31);
    {
        simulation_case& c = add("measure_0_caller_ramp", 0, 10);
        for (int j = 0; j < PROPSIM_TRIAL_COUNT; ++j) c.caller_results[j] = 0.5 * j - 1000.0;
    }
    {
        simulation_case& c = add("measure_6_awkward_entries", 6, 10);
        const double awkward[] = {NaN,    -NaN,   -0.0, 0.0, INF, -INF, PROPSIM_NO_SOLUTION,
                                  1e-310, -1e300, 3.0,  -NaN};
        for (int j = 0; j < PROPSIM_TRIAL_COUNT; ++j)
            c.caller_results[j] = awkward[(j * 7) % (sizeof awkward / sizeof awkward[0])];
    }
    return cases;
}

void write_hex(std::FILE* out, const char* label, const double* values, int count)
{
    for (int i = 0; i < count; ++i)
        std::fprintf(out, "%s[%d] %016" PRIx64 "\n", label, i,
                     std::bit_cast<std::uint64_t>(values[i]));
}

// Runs one case with its trace on file descriptor 1, sent to DIR/NAME.trace.
bool run_case(const simulation_case& c, const std::string& dir)
{
    std::vector<double> results = c.caller_results;
    std::array<double, PROPSIM_BIN_COUNT> centres{};
    std::array<double, PROPSIM_BIN_COUNT> shares{};
    int flag = -1;
    std::array<double, PROPSIM_PERCENTILE_COUNT> percentiles{};
    double mean = 0.0;
    const propsim_outputs out{.trial_results = results.data(),
                              .bin_centres = centres.data(),
                              .bin_shares = shares.data(),
                              .failure_flag = &flag,
                              .percentiles = percentiles.data(),
                              .mean_result = &mean};
    const propsim_scenario in = c.inputs();

    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int trace =
        open((dir + "/" + c.name + ".trace").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (saved < 0 || trace < 0) return false;
    dup2(trace, STDOUT_FILENO);
    close(trace);
    const int status = propsim_simulate(&in, &out, c.seed, PROPSIM_TRACE_STDOUT, nullptr, nullptr);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    if (status != PROPSIM_OK) return false;

    std::FILE* f = std::fopen((dir + "/" + c.name + ".outputs").c_str(), "w");
    if (f == nullptr) return false;
    write_hex(f, "trial_results", results.data(), PROPSIM_TRIAL_COUNT);
    write_hex(f, "bin_centres", centres.data(), PROPSIM_BIN_COUNT);
    write_hex(f, "bin_shares", shares.data(), PROPSIM_BIN_COUNT);
    std::fprintf(f, "failure_flag %d\n", flag);
    write_hex(f, "percentiles", percentiles.data(), PROPSIM_PERCENTILE_COUNT);
    write_hex(f, "mean_result", &mean, 1);
    return std::fclose(f) == 0;
}

#ifdef SAME_BITS_WITH_ZIPSTATS
// Every seventh code from -7 to 100,002 and the ends of the int range.
bool run_lookups(const std::string& dir)
{
    std::FILE* f = std::fopen((dir + "/census_lookup.outputs").c_str(), "w");
    if (f == nullptr) return false;
    std::vector<int> codes = {INT_MIN, INT_MAX, 601, 99950};
    for (int code = -7; code <= 100002; code += 7) codes.push_back(code);
    for (int code : codes) {
        double v[14];
        const double r = census_lookup(code, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                                       &v[8], &v[9], &v[10], &v[11], &v[12], &v[13]);
        std::fprintf(f, "%d %016" PRIx64, code, std::bit_cast<std::uint64_t>(r));
        for (double x : v) std::fprintf(f, " %016" PRIx64, std::bit_cast<std::uint64_t>(x));
        std::fputc('\n', f);
    }
    return std::fclose(f) == 0;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    int count = 0;
    for (const simulation_case& c : all_cases()) {
        if (!run_case(c, dir)) {
            std::fprintf(stderr, "case %s failed\n", c.name.c_str());
            return 1;
        }
        ++count;
    }
#ifdef SAME_BITS_WITH_ZIPSTATS
    if (!run_lookups(dir)) return 1;
#endif
    std::fprintf(stderr, "%d seeded simulations written to %s\n", count, dir.c_str());
    return 0;
}
