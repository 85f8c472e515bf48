#include "reference/valuation.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "test_support.h"

namespace {

using namespace propsim;
using namespace propsim::reference;
using namespace propsim_test;

TEST(DiscountFactor, IsFormedByRepeatedSquaring)
{
    const double b = 1.07;
    EXPECT_EQ(bits_of(discount_factor(0.07, 4)), bits_of((b * b) * (b * b)));
    EXPECT_NE(bits_of(discount_factor(0.07, 4)), bits_of(((b * b) * b) * b));  // a running product
    EXPECT_EQ(bits_of(discount_factor(0.07, 5)), bits_of(b * ((b * b) * (b * b))));
    EXPECT_EQ(discount_factor(0.0, 30), 1.0);
    EXPECT_EQ(discount_factor(0.25, 1), 1.25);
}

TEST(NetPresentValue, MatchesTheWorkedCases)
{
    const series eighty = filled(80.0);
    const series sale_1050 = filled(1050.0);
    EXPECT_EQ(bits_of(net_present_value(1000.0, sale_1050.data(), eighty.data(), 0.05, 1)),
              bits_of((80.0 / 1.05 - 1000.0) + 1050.0 / 1.05));

    const series hundred = filled(100.0);
    const series thousand = filled(1000.0);
    EXPECT_EQ(net_present_value(1000.0, thousand.data(), hundred.data(), 0.0, 5), 500.0);
    const double at_ten = net_present_value(1000.0, thousand.data(), hundred.data(), 0.1, 5);
    EXPECT_LT(at_ten, 0.0);
    EXPECT_GT(at_ten, -1e-11);
}

TEST(NetPresentValue, SumsInYearOrderThenOutlayThenSale)
{
    series flows;
    series sale;
    for (int i = 0; i < YEAR_COUNT; ++i) {
        flows[i] = 1000.0 / (i + 3);
        sale[i] = 5000.0 + i;
    }
    for (const int years : {1, 2, 7, 30}) {
        double sum = 0.0;
        for (int k = 1; k <= years; ++k) sum = sum + flows[k - 1] / discount_factor(0.08, k);
        const double expected = (sum - 777.0) + sale[years - 1] / discount_factor(0.08, years);
        EXPECT_EQ(bits_of(net_present_value(777.0, sale.data(), flows.data(), 0.08, years)),
                  bits_of(expected))
            << years;
    }
}

// The rate search over net_present_value, counting evaluations and keeping
// the rates tried.
struct counted_search {
    std::vector<double> rates;
    double result;

    counted_search(double outlay, const series& sale, const series& flows, int years)
    {
        result = search_rate([&](double rate) {
            rates.push_back(rate);
            return net_present_value(outlay, sale.data(), flows.data(), rate, years);
        });
        EXPECT_EQ(bits_of(result),
                  bits_of(internal_rate_of_return(outlay, sale.data(), flows.data(), years)));
    }
};

struct irr_case {
    const char* name;
    double outlay, flow, sale;
    int years;
    std::size_t evaluations;
    double near;  // expected result, to within the tolerance (NO_SOLUTION exactly)
};

class InternalRateOfReturn : public testing::TestWithParam<irr_case> {};

TEST_P(InternalRateOfReturn, EndsAfterTheExpectedEvaluations)
{
    const irr_case& c = GetParam();
    const series flows = filled(c.flow);
    const series sale = filled(c.sale);
    const counted_search s(c.outlay, sale, flows, c.years);
    EXPECT_EQ(s.rates.size(), c.evaluations);
    if (c.near == NO_SOLUTION) {
        EXPECT_EQ(s.result, NO_SOLUTION);
    } else {
        EXPECT_NEAR(s.result, c.near, TOLERANCE);
        EXPECT_GE(s.result, LOWEST_RATE);
        EXPECT_LE(s.result, HIGHEST_RATE);
    }
}

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, InternalRateOfReturn,
    testing::Values(irr_case{"sign_change_at_start", 1.0, 0.0, 1.2, 1, 4, 0.2},
                    irr_case{"step_test_ends", 100.0, 0.0, 110.0, 1, 17, 0.1},
                    irr_case{"value_test_ends", 1.0, 0.0, 1.1, 1, 13, 0.1},
                    irr_case{"positive_everywhere", -10.0, 100.0, 1000.0, 5, 52, NO_SOLUTION},
                    irr_case{"constant_negative", 1000.0, 0.0, 0.0, 5, 52, NO_SOLUTION},
                    irr_case{"nan_outlay", nan, 0.0, 1.0, 3, 73, 100.0},
                    irr_case{"infinite_outlay", inf, 0.0, 1.0, 3, 52, NO_SOLUTION}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InternalRateOfReturn, FirstMidpointHitsTheRootExactly)
{
    const counted_search s(1.0, filled(1.2), filled(0.0), 1);
    EXPECT_EQ(s.result, 0.2);
    EXPECT_EQ(s.rates, (std::vector<double>{0.1, 0.3, 0.1, 0.2}));
}

TEST(InternalRateOfReturn, WidensTheLowerEndThenHalvesFromTheUpper)
{
    const counted_search s(100.0, filled(110.0), filled(0.0), 1);
    ASSERT_GE(s.rates.size(), 7u);
    EXPECT_EQ(s.rates[0], 0.1);
    EXPECT_EQ(s.rates[1], 0.3);
    EXPECT_EQ(s.rates[2], 0.1 + 1.6 * (0.1 - 0.3));
    EXPECT_EQ(s.rates[3], s.rates[2]);
    EXPECT_EQ(s.rates[4], 0.3 + (s.rates[2] - 0.3) * 0.5);
    EXPECT_NEAR(s.rates[4], 0.04, 1e-12);
    EXPECT_NEAR(s.rates[5], 0.17, 1e-12);
    EXPECT_NEAR(s.rates[6], 0.105, 1e-12);
    EXPECT_LT(s.result, 0.1);
}

TEST(InternalRateOfReturn, UpperEndIsClampedAtTheHighestRate)
{
    const counted_search s(-10.0, filled(1000.0), filled(100.0), 5);
    ASSERT_EQ(s.rates.size(), 52u);
    EXPECT_EQ(s.rates[2], 0.3 + 1.6 * (0.3 - 0.1));
    EXPECT_NEAR(s.rates[2], 0.62, 1e-15);
    EXPECT_NEAR(s.rates[3], 1.452, 1e-12);
    EXPECT_EQ(s.rates.back(), HIGHEST_RATE);
    for (std::size_t i = 2; i < s.rates.size(); ++i) EXPECT_GT(s.rates[i], 0.3);
}

}  // namespace
