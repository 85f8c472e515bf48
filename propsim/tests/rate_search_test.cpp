#include "rate_search.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "test_support.h"

namespace {

using namespace propsim;
using propsim_test::bits_of;
using propsim_test::filled;

struct holding {
    double outlay, flow, sale;
    int years;

    double value_at(double rate) const
    {
        const series flows = filled(flow);
        return present_value_at(rate, outlay, sale, flows.data(), years);
    }
};

// One search to its end: the ends' values handed over as `error` off the
// exact ones (alternately above and below) with that error, the midpoints'
// exactly. Keeps the rates asked for, the result, and whether every
// decision was clear.
struct search_run {
    std::vector<double> rates;
    double result = 0.0;
    bool decided = true;

    search_run(const holding& h, double error)
    {
        rate_search<double> s;
        double off = error;
        const auto end_value = [&](double rate) {
            rates.push_back(rate);
            off = -off;
            return h.value_at(rate) + off;
        };
        const double low = end_value(FIRST_LOW_RATE);
        const double high = end_value(FIRST_HIGH_RATE);
        s.accept_first_values(low, high, error);
        while (!s.done() && s.all_decided()) {
            if (s.at_an_end()) {
                s.accept(end_value(s.rate()), error);
            } else {
                rates.push_back(s.rate());
                s.accept(h.value_at(s.rate()));
            }
        }
        result = s.result();
        decided = s.all_decided();
    }
};

// Ends whose estimates lie well within their error of the exact values take
// the exact search's every step: straight to halving, widening either end
// (the one whose value is nearer zero), clamped at the highest rate, no
// solution.
TEST(RateSearch, EstimatesClearOfTheirErrorTakeTheExactSteps)
{
    const holding cases[] = {{1.0, 0.0, 1.2, 1},      {1000.0, 120.0, 900.0, 10},
                             {100.0, 0.0, 105.0, 1},  {1000.0, 50.0, 4000.0, 30},
                             {1000.0, 500.0, 0.0, 5}, {-10.0, 100.0, 1000.0, 5}};
    for (const holding& h : cases) {
        const search_run exact(h, 0.0);
        const search_run estimated(h, 1e-9);
        EXPECT_TRUE(estimated.decided) << h.outlay << " " << h.sale;
        EXPECT_EQ(estimated.rates, exact.rates) << h.outlay << " " << h.sale;
        EXPECT_EQ(bits_of(estimated.result), bits_of(exact.result)) << h.outlay << " " << h.sale;
    }
}

// Where an error could hide the side of zero an end's value lies on, or
// which end's magnitude is the larger, or the value is not a number, the
// search says so rather than go on.
TEST(RateSearch, AnErrorThatHidesADecisionLeavesItUndecided)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The same value at both first rates: which magnitude is the larger
    // hangs on the error.
    EXPECT_FALSE(search_run({1000.0, 0.0, 0.0, 5}, 1e-9).decided);
    // The value at 0.1 is 0.
    EXPECT_FALSE(search_run({1.0, 0.0, 1.1, 1}, 1e-9).decided);
    EXPECT_FALSE(search_run({nan, 0.0, 1.0, 3}, 1e-9).decided);
    // Exact values decide everything.
    EXPECT_TRUE(search_run({1000.0, 0.0, 0.0, 5}, 0.0).decided);
}

}  // namespace
