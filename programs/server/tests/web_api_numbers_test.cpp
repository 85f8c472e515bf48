// The server reads numbers in its query as the program reads its options.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "web_api.h"

namespace propsim_tools {
namespace {

std::string office_scenario()
{
    std::ifstream in(PROPSIM_EXAMPLES_DIR "/office-loan-reserve.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(WebApiNumbers, SeedInDecimalDigitsOnly)
{
    simulation_gate gate(2, 0);
    const std::string body = office_scenario();
    const api_reply ten = run_reply(body, {{"seed", "010"}, {"measure", "1"}}, gate);
    ASSERT_EQ(ten.status, 200) << ten.body;
    EXPECT_EQ(nlohmann::json::parse(ten.body)["seed"], 10);
    for (const char* refused : {"0x10", "+1", "1e3", "4294967296", " 1"}) {
        SCOPED_TRACE(refused);
        const api_reply reply = run_reply(body, {{"seed", refused}}, gate);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(nlohmann::json::parse(reply.body)["error"],
                  "seed: expected a whole number from 0 to 4294967295 in decimal digits, found '" +
                      std::string(refused) + "'");
    }
}

TEST(WebApiNumbers, ChangeAndPointsInDecimalNotationWithinTheirRange)
{
    simulation_gate gate(2, 0);
    const std::string body = office_scenario();
    for (const std::string parameter : {"change", "points"})
        for (const char* refused : {"0x0.1p0", "inf", "nan", "1.5", "-0.1", "010"}) {
            SCOPED_TRACE(parameter + "=" + refused);
            const api_reply reply =
                sensitivity_reply(body, {{parameter, refused}, {"seed", "1"}}, gate);
            EXPECT_EQ(reply.status, 400);
            EXPECT_EQ(nlohmann::json::parse(reply.body)["error"].get<std::string>().rfind(
                          parameter + ": ", 0),
                      0u);
        }
}

}  // namespace
}  // namespace propsim_tools
