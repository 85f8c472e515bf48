// Fixtures shared by the propsim tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenario.h"
#include "statistics.h"
#include "trace.h"

namespace propsim_test {

using propsim::series;
using propsim::YEAR_COUNT;

inline std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

inline series filled(double value)
{
    series s;
    s.fill(value);
    return s;
}

inline series growing(double start, double growth)
{
    series s;
    double v = start;
    for (double& x : s) {
        x = v;
        v = v * (1.0 + growth);
    }
    return s;
}

// A property bought for 1,000,000 with a 750,000 loan and a 20,000 reserve,
// income growing 3% a year: the scenario most whole-call tests run.
struct example_scenario {
    series gross_income = growing(120000.0, 0.03);
    series income_loss = growing(6000.0, 0.03);
    series market_value = growing(1030000.0, 0.03);
    series deductible_expense = growing(38000.0, 0.025);
    series cash_expense = growing(38000.0, 0.025);
    series capital_addition = filled(5000.0);
    series interest_deduction;
    series depreciation_deduction = filled(29090.0);
    series amortization_deduction = filled(500.0);
    series debt_balance;
    series basis_reduction_a;
    series basis_reduction_b = filled(0.0);
    series sale_tax_adjustment = filled(0.0);
    double purchase_price = 1000000.0;
    double reserve_rate = 0.03;
    double initial_reserve = 20000.0;
    int draw_for_shortfall = 1;
    int draw_for_capital = 1;
    double taxable_floor = 0.0;
    double income_tax_rate = 0.35;
    double capital_gains_rate = 0.15;
    double recapture_rate = 0.25;
    double acquisition_cost = 20000.0;
    double selling_cost_rate = 0.06;
    double financing_cost = 15000.0;
    double loan_amount = 750000.0;
    double discount_rate = 0.1;
    double reserved_a = 0.0;
    double reserved_b = 0.0;
    int holding_years = 10;
    double price_volatility = 0.1;
    double value_volatility = 0.15;
    double income_volatility = 0.1;
    double loss_volatility = 0.2;
    int measure = 1;

    example_scenario()
    {
        // A 30-year loan at 7%: interest on the balance, the balance paid down.
        double balance = loan_amount;
        const double payment = 60439.0;
        double depreciation = 0.0;
        for (int i = 0; i < YEAR_COUNT; ++i) {
            const double interest = balance * 0.07;
            interest_deduction[i] = interest;
            balance = balance + interest - payment;
            debt_balance[i] = balance < 0.0 ? 0.0 : balance;
            depreciation = depreciation + depreciation_deduction[i];
            basis_reduction_a[i] = depreciation;
        }
    }

    propsim_scenario inputs() const
    {
        return {gross_income.data(),
                income_loss.data(),
                market_value.data(),
                deductible_expense.data(),
                cash_expense.data(),
                capital_addition.data(),
                interest_deduction.data(),
                depreciation_deduction.data(),
                amortization_deduction.data(),
                debt_balance.data(),
                basis_reduction_a.data(),
                basis_reduction_b.data(),
                sale_tax_adjustment.data(),
                purchase_price,
                reserve_rate,
                initial_reserve,
                draw_for_shortfall,
                draw_for_capital,
                taxable_floor,
                income_tax_rate,
                capital_gains_rate,
                recapture_rate,
                acquisition_cost,
                selling_cost_rate,
                financing_cost,
                loan_amount,
                discount_rate,
                reserved_a,
                reserved_b,
                holding_years,
                price_volatility,
                value_volatility,
                income_volatility,
                loss_volatility,
                measure};
    }
};

// The six output buffers of a call, filled with a marker so that untouched
// elements show.
struct outputs {
    static constexpr double MARK = 12345.678;
    std::vector<double> trial_results = std::vector<double>(propsim::TRIAL_COUNT, MARK);
    std::array<double, propsim::BIN_COUNT> bin_centres = filled_with<propsim::BIN_COUNT>(MARK);
    std::array<double, propsim::BIN_COUNT> bin_shares = filled_with<propsim::BIN_COUNT>(MARK);
    int failure_flag = -7;
    std::array<double, propsim::PERCENTILE_COUNT> percentiles =
        filled_with<propsim::PERCENTILE_COUNT>(MARK);
    double mean_result = MARK;

    template <std::size_t N>
    static std::array<double, N> filled_with(double v)
    {
        std::array<double, N> a;
        a.fill(v);
        return a;
    }

    propsim::outcome_buffers buffers()
    {
        return {trial_results.data(), bin_centres.data(), bin_shares.data(),
                &failure_flag,        percentiles.data(), &mean_result};
    }

    // Bitwise equality of every output.
    friend bool operator==(const outputs& a, const outputs& b)
    {
        auto same = [](const auto& x, const auto& y) {
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i)
                if (bits_of(x[i]) != bits_of(y[i])) return false;
            return true;
        };
        return same(a.trial_results, b.trial_results) && same(a.bin_centres, b.bin_centres) &&
               same(a.bin_shares, b.bin_shares) && a.failure_flag == b.failure_flag &&
               same(a.percentiles, b.percentiles) &&
               bits_of(a.mean_result) == bits_of(b.mean_result);
    }
};

// Collects trace lines in memory.
struct captured_trace {
    std::string text;
    int lines = 0;

    propsim::trace_sink sink()
    {
        return {[](void* self, const char* line, std::size_t length) {
                    auto* me = static_cast<captured_trace*>(self);
                    me->text.append(line, length);
                    ++me->lines;
                },
                this};
    }
};

inline std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Sends file descriptor 1 to a file (or /dev/null) while alive, so that a
// call's trace stays out of the test log and can be read back.
class stdout_redirect {
public:
    explicit stdout_redirect(std::string path = "/dev/null") : path_(std::move(path))
    {
        std::fflush(stdout);
        saved_ = dup(1);
        const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        close(fd);
    }
    ~stdout_redirect() { restore(); }

    void restore()
    {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        saved_ = -1;
    }

    std::string contents()
    {
        restore();
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    std::string path_;
    int saved_ = -1;
};

inline std::string temp_path(const char* name)
{
    return std::string(testing::TempDir()) + name + "." + std::to_string(getpid());
}

}  // namespace propsim_test
