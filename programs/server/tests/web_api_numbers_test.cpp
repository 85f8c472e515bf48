// The server reads numbers in its query as the program reads its options.
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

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

// The width of an SVG document's root, as its attribute and its viewBox give it.
std::pair<std::string, std::string> svg_widths(const std::string& svg)
{
    const std::size_t root = svg.find("<svg ");
    const std::size_t width = svg.find(" width=\"", root) + 8;
    const std::size_t view = svg.find(" viewBox=\"0 0 ", root) + 14;
    return {svg.substr(width, svg.find('"', width) - width),
            svg.substr(view, svg.find(' ', view) - view)};
}

TEST(WebApiNumbers, ChartsDrawnForTheWidthAskedForWithinTheRange)
{
    simulation_gate gate(2, 0);
    const std::string body = office_scenario();
    for (const auto& [asked, drawn] :
         std::vector<std::pair<std::string, std::string>>{{"", "680.0"},
                                                          {"390", "390.0"},
                                                          {"280", "280.0"},
                                                          {"1600", "1600.0"},
                                                          {"0412.5", "412.5"}}) {
        SCOPED_TRACE("width=" + asked);
        const api_reply run = run_reply(body, {{"seed", "1"}, {"width", asked}}, gate);
        ASSERT_EQ(run.status, 200) << run.body;
        const nlohmann::json charts = nlohmann::json::parse(run.body)["charts"];
        EXPECT_EQ(svg_widths(charts["histograms"][0]), std::pair(drawn, drawn));
        EXPECT_EQ(svg_widths(charts["cdf"]), std::pair(drawn, drawn));
    }
    const api_reply sensitivity = sensitivity_reply(body, {{"seed", "1"}, {"width", "333"}}, gate);
    ASSERT_EQ(sensitivity.status, 200) << sensitivity.body;
    EXPECT_EQ(svg_widths(nlohmann::json::parse(sensitivity.body)["charts"]["tornado"]),
              std::pair(std::string("333.0"), std::string("333.0")));

    for (const char* refused :
         {"279.9", "1600.5", "0x200", "inf", "nan", "-400", "wide", "400px", " 400"}) {
        SCOPED_TRACE(refused);
        for (const api_reply& reply :
             {run_reply(body, {{"width", refused}}, gate),
              sensitivity_reply(body, {{"width", refused}, {"seed", "1"}}, gate)}) {
            EXPECT_EQ(reply.status, 400);
            EXPECT_EQ(
                nlohmann::json::parse(reply.body)["error"].get<std::string>().rfind("width: ", 0),
                0u)
                << reply.body;
        }
    }
    const api_reply narrow = run_reply(body, {{"width", "279"}}, gate);
    EXPECT_EQ(nlohmann::json::parse(narrow.body)["error"],
              "width: a chart's width in pixels from 280 to 1,600, found '279'");
}

}  // namespace
}  // namespace propsim_tools
