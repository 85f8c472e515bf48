#include "decimal_number.h"

#include <gtest/gtest.h>

namespace propsim_tools {
namespace {

TEST(DecimalNumber, WholeNumbersInDecimalDigitsOnly)
{
    struct whole_case {
        const char* text;
        std::int64_t lowest, highest;
        std::optional<std::int64_t> value;  // none: refused
    };
    const whole_case cases[] = {
        {"10", 0, 100, 10},
        {"010", 0, 100, 10},  // leading zeros are decimal, not octal
        {"0", 0, 100, 0},
        {"4294967295", 0, 4294967295, 4294967295},
        {"4294967296", 0, 4294967295, std::nullopt},
        {"99999999999999999999", 0, 4294967295, std::nullopt},
        {"0x10", 0, 100, std::nullopt},
        {"0X10", 0, 100, std::nullopt},
        {"0b1", 0, 100, std::nullopt},
        {"0o7", 0, 100, std::nullopt},
        {"1e1", 0, 100, std::nullopt},
        {"10.0", 0, 100, std::nullopt},
        {"+5", 0, 100, std::nullopt},
        {" 5", 0, 100, std::nullopt},
        {"5 ", 0, 100, std::nullopt},
        {"", 0, 100, std::nullopt},
        {"-", -5, 5, std::nullopt},
        {"-3", 0, 100, std::nullopt},  // no sign where no negative is allowed
        {"-3", -5, 5, -3},
        {"0", 1, 30, std::nullopt},
        {"31", 1, 30, std::nullopt},
    };
    for (const whole_case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = decimal_whole_number(c.text, c.lowest, c.highest);
        if (c.value) {
            ASSERT_TRUE(std::holds_alternative<std::int64_t>(parsed));
            EXPECT_EQ(std::get<std::int64_t>(parsed), *c.value);
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
            EXPECT_EQ(std::get<std::string>(parsed),
                      "expected a whole number from " + std::to_string(c.lowest) + " to " +
                          std::to_string(c.highest) + " in decimal digits, found '" + c.text + "'");
        }
    }
}

TEST(DecimalNumber, NumbersInDecimalNotationOnly)
{
    struct number_case {
        const char* text;
        std::optional<double> value;
    };
    const number_case cases[] = {
        {"0.1", 0.1},
        {"010", 10.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"-2", -2.0},
        {"1e-3", 1e-3},
        {"2.5E+2", 250.0},
        {"0x10", std::nullopt},
        {"0x1p-3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},
        {"+1", std::nullopt},
        {".", std::nullopt},
        {"1e", std::nullopt},
        {"1.2.3", std::nullopt},
        {"", std::nullopt},
        {"0.1 ", std::nullopt},
    };
    for (const number_case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = decimal_number(c.text);
        if (c.value) {
            ASSERT_TRUE(std::holds_alternative<double>(parsed));
            EXPECT_EQ(std::get<double>(parsed), *c.value);
        } else {
            EXPECT_TRUE(std::holds_alternative<std::string>(parsed));
        }
    }
}

}  // namespace
}  // namespace propsim_tools
