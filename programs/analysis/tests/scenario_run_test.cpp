// The runs planned for a scenario file, as the program and the server both
// make them.
#include <gtest/gtest.h>

#include "scenario_run.h"

namespace propsim_tools {
namespace {

scenario_input irr_for_ten_years()
{
    scenario_input s;
    s.measure = PROPSIM_IRR_AFTER_TAX;
    s.holding_years = 10;
    return s;
}

TEST(RunsOfFile, NameEachRunByTheFileNameWithoutFolderAndExtension)
{
    const scenario_input s = irr_for_ten_years();
    for (const auto& [file, stem] : {std::pair{"office.json", "office"},
                                     {"reports/2026/office.json", "office"},
                                     {"office.loan.json", "office.loan"},
                                     {"office", "office"}}) {
        const std::vector<scenario_run> runs = runs_of_file(file, 0, s, "", std::nullopt, 1);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].file, file);
        EXPECT_EQ(runs[0].stem, stem) << file;
    }
}

TEST(RunsOfFile, TakeTheFilesOwnMeasureAndYearsUnlessTheCallerGivesThem)
{
    const scenario_input s = irr_for_ten_years();

    const std::vector<scenario_run> own = runs_of_file("a.json", 3, s, "", std::nullopt, 42);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].measure->number, PROPSIM_IRR_AFTER_TAX);
    EXPECT_EQ(own[0].holding_years, 10);
    EXPECT_EQ(own[0].file_index, 3u);
    EXPECT_EQ(own[0].scenario, &s);
    EXPECT_EQ(own[0].seed, 42u);

    const std::vector<scenario_run> all = runs_of_file("a.json", 0, s, "all", 5, 7);
    ASSERT_EQ(all.size(), all_measures.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].measure, &all_measures[i]);
        EXPECT_EQ(all[i].holding_years, 5);
        EXPECT_EQ(all[i].seed, 7u);
    }

    const std::vector<scenario_run> named = runs_of_file("a.json", 0, s, "npv_before_tax", {}, 7);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].measure->number, PROPSIM_NPV_BEFORE_TAX);
}

}  // namespace
}  // namespace propsim_tools
