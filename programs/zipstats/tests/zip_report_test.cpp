// ZIP codes as the zipstats program reads and reports them, through the real
// library.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "zip_report.h"

namespace propsim_tools {
namespace {

TEST(ZipCode, OneToFiveDigitsWithLeadingZeros)
{
    const std::pair<const char*, int> good[] = {
        {"94027", 94027}, {"00601", 601}, {"601", 601}, {"0", 0}, {"99950", 99950}};
    for (const auto& [text, number] : good) {
        const auto parsed = parse_zip_code(text);
        ASSERT_TRUE(std::holds_alternative<zip_code>(parsed)) << text;
        EXPECT_EQ(std::get<zip_code>(parsed).number, number);
        EXPECT_EQ(std::get<zip_code>(parsed).text.size(), 5u);
    }
    EXPECT_EQ(std::get<zip_code>(parse_zip_code("601")).text, "00601");
    for (const char* bad : {"", "123456", "12a", "-1", "+601", " 601", "6 01", "0x1f"}) {
        const auto parsed = parse_zip_code(bad);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << bad;
        EXPECT_EQ(std::get<std::string>(parsed),
                  "'" + std::string(bad) + "' is not a ZIP code: a ZIP code is 1 to 5 digits");
    }
}

zip_statistics look_up(const char* text)
{
    return look_up_zip(std::get<zip_code>(parse_zip_code(text)));
}

TEST(ZipLookup, StatisticsByNameWithMissingOnesEmpty)
{
    const zip_statistics first = look_up("00601");
    EXPECT_TRUE(first.in_table());
    EXPECT_EQ(first.values[0], 9888.0);
    EXPECT_EQ(first.values[1], 0.109);
    EXPECT_EQ(first.values[10], 0.282);
    EXPECT_FALSE(first.values[11]);  // ratio_12 is missing for this area
    EXPECT_FALSE(look_up("99999").in_table());
    EXPECT_FALSE(look_up("0").in_table());
}

TEST(ZipReport, TextJsonAndCsv)
{
    const std::vector<zip_statistics> codes{look_up("601"), look_up("99999")};
    const std::string text = zip_text_report(codes);
    EXPECT_EQ(text.rfind("00601\n  amount_1   9888\n  share_2   0.109\n", 0), 0u) << text;
    EXPECT_NE(text.find("  ratio_12    n/a\n"), std::string::npos);
    EXPECT_NE(text.find("99999  not in table\n"), std::string::npos);

    const nlohmann::json json = nlohmann::json::parse(zip_json_report(codes));
    EXPECT_EQ(json[0]["zip_code"], "00601");
    EXPECT_EQ(json[0]["in_table"], true);
    EXPECT_EQ(json[0]["share_2"].get<double>(), 0.109);
    EXPECT_TRUE(json[0]["ratio_12"].is_null());
    EXPECT_EQ(json[1]["in_table"], false);
    EXPECT_EQ(json[1].size(), 15u);

    const std::string csv = zip_csv_report(codes);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "zip_code,in_table,amount_1,share_2,amount_3,share_4,share_5,share_6,share_7,amount_"
              "8,share_9,share_10,"
              "share_11,ratio_12,ratio_13");
    EXPECT_NE(
        csv.find("\n00601,true,9888,0.109,249,0.417,0.129,0.192,0.262,57200,0.014,0.838,0.282,,\n"),
        std::string::npos);
    EXPECT_NE(csv.find("\n99999,false,,,,,,,,,,,,,\n"), std::string::npos);
}

}  // namespace
}  // namespace propsim_tools
