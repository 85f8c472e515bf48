// What the propsim program writes: numbers for people, the terminal summary,
// the JSON, CSV and SVG files, and their names.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include <nlohmann/json.hpp>

#include "cdf_chart.h"
#include "closest_name.h"
#include "csv_report.h"
#include "file_io.h"
#include "json_report.h"
#include "number_format.h"
#include "office_runs.h"
#include "output_names.h"
#include "summary_report.h"
#include "svg_chart.h"
#include "terminal_histogram.h"

namespace propsim_tools {
namespace {

TEST(NumberFormat, AmountsPercentagesTicksAndExactText)
{
    EXPECT_EQ(format_amount(-1234567.8), "-1,234,568");
    EXPECT_EQ(format_amount(999.0), "999");
    EXPECT_EQ(format_amount(1000.0), "1,000");
    EXPECT_EQ(format_amount(-0.4), "0");
    EXPECT_EQ(format_amount(2e15), "2e+15");
    EXPECT_EQ(format_percent(0.10523), "10.52%");
    EXPECT_EQ(format_percent(-0.0829, 1), "-8.3%");

    EXPECT_EQ(format_tick(250000, 50000, 400000, false), "250k");
    EXPECT_EQ(format_tick(1500000, 500000, 2e6, false), "1.5M");
    EXPECT_EQ(format_tick(500000, 500000, 2e6, false), "0.5M");  // one unit per axis
    EXPECT_EQ(format_tick(-200000, 200000, 600000, false), "-200k");
    EXPECT_EQ(format_tick(1e-12, 50000, 400000, false), "0");
    EXPECT_EQ(format_tick(0.12, 0.02, 0.3, true), "12%");
    EXPECT_EQ(format_tick(0.125, 0.025, 0.3, true), "12.5%");
    EXPECT_EQ(format_tick(75, 25, 100, false), "75");

    EXPECT_EQ(exact_number(0.1), "0.1");
    EXPECT_EQ(exact_number(1000000.0), "1000000");
    EXPECT_EQ(exact_number(-0.0146), "-0.0146");
    EXPECT_EQ(exact_number(1e300), "1e+300");
    EXPECT_EQ(std::stod(exact_number(2.0 / 3.0)), 2.0 / 3.0);
}

TEST(ClosestName, NearestByEditDistance)
{
    EXPECT_EQ(edit_distance("kitten", "sitting"), 3);
    EXPECT_EQ(edit_distance("", "abc"), 3);
    const std::string_view names[] = {"gross_income", "income_loss", "loan_amount"};
    EXPECT_EQ(closest_name("gros_income", names), "gross_income");
    EXPECT_EQ(closest_name("loan", names), "loan_amount");
    EXPECT_EQ(closest_name("x", {}), "");
}

TEST(TerminalHistogram, OneCharacterPerBinScaledToTheTallest)
{
    const double shares[] = {0.0, 0.5, 1.0, 0.001};
    EXPECT_EQ(histogram_line(shares, true), " ▄█▁");
    EXPECT_EQ(histogram_line(shares, false), " =@.");
    const double empty[] = {0.0, 0.0};
    EXPECT_EQ(histogram_line(empty, true), "  ");
}

TEST(OutputNames, SuffixOnlyWhatVaries)
{
    EXPECT_EQ(run_output_path("out/r.csv", "office", "irr_after_tax", false, false), "out/r.csv");
    EXPECT_EQ(run_output_path("out/r.csv", "office", "irr_after_tax", true, false),
              "out/r-office.csv");
    EXPECT_EQ(run_output_path("out/r.csv", "office", "irr_after_tax", false, true),
              "out/r-irr_after_tax.csv");
    EXPECT_EQ(run_output_path("r.svg", "office", "npv_after_tax", true, true),
              "r-office-npv_after_tax.svg");
    EXPECT_EQ(run_output_path("chart", "office", "npv_after_tax", true, false), "chart-office");
}

// A run of the office example, as the program makes it.
class Reports : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scenario_ = new scenario_input(office_scenario());
        scenario_->name = "Office & <garage>";
    }
    static void TearDownTestSuite() { delete scenario_; }

    static scenario_run make_run(const measure_info& measure, std::size_t file_index = 0)
    {
        return office_run(*scenario_, measure, file_index);
    }

    // Every trial without a result, as a scenario that never pays back gives.
    static scenario_run failed_run()
    {
        scenario_run run = make_run(*find_measure(PROPSIM_IRR_AFTER_TAX));
        simulation_outputs& o = run.result.outputs;
        std::fill(o.trial_results.begin(), o.trial_results.end(), PROPSIM_NO_SOLUTION);
        o.percentiles.fill(PROPSIM_NO_SOLUTION);
        o.bin_shares.fill(0.0);
        o.mean_result = PROPSIM_NO_SOLUTION;
        o.failure_flag = 1;
        run.summary = summarise_run(o, *run.measure, 0.09);
        return run;
    }

    static inline scenario_input* scenario_ = nullptr;
};

TEST_F(Reports, SummaryHasARowPerMeasureAndAnOverviewOnlyForSeveralFiles)
{
    const std::vector<scenario_run> one{make_run(*find_measure("irr_after_tax")),
                                        make_run(*find_measure("npv_after_tax"))};
    const std::string text = summary_report(one, false);
    EXPECT_NE(text.find("office.json: Office & <garage>, sold after year 10, amounts in USD"),
              std::string::npos);
    EXPECT_TRUE(std::regex_search(
        text, std::regex("\n  irr_after_tax +-?[0-9.]+% +[0-9.]+% .* < 9\\.00% +0\n")));
    EXPECT_TRUE(
        std::regex_search(text, std::regex("\n  npv_after_tax +-?[0-9,]+ +[0-9,]+ .* < 0 +0\n")));
    EXPECT_EQ(text.find("overview"), std::string::npos);

    std::vector<scenario_run> two = one;
    two.push_back(make_run(*find_measure("irr_after_tax"), 1));
    EXPECT_NE(summary_report(two, false).find("overview\n  file  "), std::string::npos);
    EXPECT_EQ(summary_heading(42).find("seed 42 (repeat with --seed 42)"),
              summary_heading(42).find("seed 42"));
}

TEST_F(Reports, CsvHoldsTheSortedResultsWithEmptyCellsForFailures)
{
    scenario_run run = make_run(*find_measure("irr_after_tax"));
    run.result.outputs.trial_results[0] = PROPSIM_NO_SOLUTION;
    const std::string csv = trial_results_csv(run.result.outputs);
    EXPECT_EQ(csv.rfind("position,result\n1,\n2,", 0), 0u);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), PROPSIM_TRIAL_COUNT + 1);
    const std::string last =
        "10000," + exact_number(run.result.outputs.trial_results.back()) + "\n";
    EXPECT_EQ(csv.substr(csv.size() - last.size()), last);
}

TEST_F(Reports, JsonHoldsTheFiguresAndInputsThatRunAgainAlike)
{
    const std::vector<scenario_run> runs{make_run(*find_measure("irr_after_tax")), failed_run()};
    const nlohmann::json doc = nlohmann::json::parse(json_report(runs, 42));
    EXPECT_EQ(doc["seed"], 42);
    EXPECT_EQ(doc["trial_count"], PROPSIM_TRIAL_COUNT);
    const nlohmann::json& r = doc["runs"][0];
    EXPECT_EQ(r["measure"], "irr_after_tax");
    EXPECT_EQ(r["mean"].get<double>(), runs[0].result.outputs.mean_result);
    EXPECT_EQ(r["percentiles"]["P50"].get<double>(), runs[0].result.outputs.percentiles[49]);
    EXPECT_EQ(r["all_percentiles"].size(), 99u);
    EXPECT_EQ(r["bins"].size(), 24u);
    EXPECT_EQ(r["bins"][3]["share"].get<double>(), runs[0].result.outputs.bin_shares[3]);

    // The inputs are a scenario file: read back and run with the same seed,
    // they give the same results.
    const auto again = parse_scenario(r["inputs"].dump());
    ASSERT_TRUE(std::holds_alternative<scenario_input>(again));
    const scenario_input& s = std::get<scenario_input>(again);
    EXPECT_EQ(s.measure, PROPSIM_IRR_AFTER_TAX);
    const simulation_result rerun = run_simulation({&s, *s.measure, s.holding_years, 42, false});
    EXPECT_EQ(rerun.outputs.trial_results, runs[0].result.outputs.trial_results);

    const nlohmann::json& failed = doc["runs"][1];
    EXPECT_TRUE(failed["mean"].is_null());
    EXPECT_TRUE(failed["percentiles"]["P5"].is_null());
    EXPECT_TRUE(failed["share_below_threshold"].is_null());
    EXPECT_EQ(failed["trials_without_result"], PROPSIM_TRIAL_COUNT);
    EXPECT_EQ(failed["failure_flag"], true);
}

TEST_F(Reports, JsonTakesAFileNameThatIsNotUtf8)
{
    std::vector<scenario_run> runs{make_run(*find_measure("irr_after_tax"))};
    runs[0].file = "bad\xff.json";
    const nlohmann::json doc = nlohmann::json::parse(json_report(runs, 42));
    EXPECT_EQ(doc["runs"][0]["file"], "bad\xef\xbf\xbd.json");  // U+FFFD
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(Reports, SvgChartHasBarsMarkersAxesAndTheFailureShare)
{
    const scenario_run run = make_run(*find_measure("irr_after_tax"));
    const std::string svg = histogram_svg(run);
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    const auto bins = run.result.outputs.bin_shares;
    EXPECT_EQ(occurrences(svg, "<title>"),
              static_cast<std::size_t>(
                  std::count_if(bins.begin(), bins.end(), [](double s) { return s > 0; })));
    for (const char* label :
         {">mean ", ">P5 ", ">P50 ", ">P95 ", ">IRR after tax (% per year)</text>",
          ">share of trials (% of 10,000)</text>", "Failure share 0.00% (0 of 10,000"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    EXPECT_NE(svg.find("Office &amp; &lt;garage&gt;"), std::string::npos);
    EXPECT_GE(occurrences(svg, "text-anchor=\"middle\">"), 4u);  // x ticks

    const std::string failed = histogram_svg(failed_run());
    EXPECT_NE(failed.find("No trial had a result"), std::string::npos);
    EXPECT_NE(failed.find("Failure share 100.00% (10,000 of 10,000"), std::string::npos);
    EXPECT_EQ(occurrences(failed, "<title>"), 0u);
}

TEST_F(Reports, SummarySaysWhatTheMeanCoversWhenTrialsFail)
{
    const std::vector<scenario_run> fine{make_run(*find_measure("irr_after_tax"))};
    EXPECT_EQ(summary_report(fine, false).find("Trials without a result"), std::string::npos);
    const std::vector<scenario_run> failing{make_run(*find_measure("npv_after_tax")), failed_run()};
    const std::string text = summary_report(failing, false);
    const std::string line =
        "\n  Trials without a result: the mean covers the trials with one; they sort to the "
        "bottom of the percentiles (n/a where a percentile falls on one).\n";
    EXPECT_EQ(occurrences(text, line), 1u) << text;
}

// The rate search settles a rate to a hundredth of a percentage point, the
// last digit a rate is shown with: a block says so once when it shows one.
TEST_F(Reports, SummaryStatesTheRatePrecisionWhereItShowsRates)
{
    const std::string note = "  " + rate_precision_note() + "\n";
    EXPECT_EQ(note,
              "  IRRs are found to within 0.01 percentage points (the rate search's step): "
              "the last digit shown may be one off.\n");
    const std::vector<scenario_run> amounts{make_run(*find_measure("npv_after_tax"))};
    EXPECT_EQ(occurrences(summary_report(amounts, false), note), 0u);
    const std::vector<scenario_run> mixed{make_run(*find_measure("npv_after_tax")),
                                          make_run(*find_measure("irr_after_tax")),
                                          make_run(*find_measure("irr_before_tax"))};
    EXPECT_EQ(occurrences(summary_report(mixed, false), note), 1u);
}

// The program makes the summary as its runs end, on their threads: a file's
// table once its last run ends, and the differences of runs that end before
// the first file's last one at the end. Any order gives the same text.
TEST_F(Reports, SummaryMadeAsRunsEndInAnyOrderIsTheWhole)
{
    std::vector<scenario_run> runs;
    for (const std::size_t file : {0, 1, 2})
        for (const char* measure : {"irr_after_tax", "npv_after_tax"}) {
            runs.push_back(make_run(*find_measure(measure), file));
            runs.back().file = "f" + std::to_string(file) + ".json";
            if (file == 2) *runs.back().summary.mean += 0.0125;
        }
    const std::string whole = summary_report(runs, false, 3);
    ASSERT_NE(whole.find("\ndifference to f0.json\n"), std::string::npos) << whole;
    EXPECT_TRUE(std::regex_search(whole, std::regex("\n  f2\\.json +irr_after_tax +\\+1\\.25% ")))
        << whole;

    summary_builder last_first(runs, false);
    for (std::size_t i = runs.size(); i-- > 0;) last_first.run_ended(i);
    EXPECT_EQ(last_first.text(), whole);
    summary_builder first_file_between(runs, false);
    for (const std::size_t i : {2, 0, 1, 4, 3, 5}) first_file_between.run_ended(i);
    EXPECT_EQ(first_file_between.text(3), whole);
}

TEST_F(Reports, OverviewGivesEachFilesDifferenceToTheFirst)
{
    scenario_run first = make_run(*find_measure("irr_after_tax"));
    scenario_run other = make_run(*find_measure("irr_after_tax"), 1);
    other.file = "other.json";
    other.summary.mean = *first.summary.mean + 0.0125;
    other.summary.percentiles[0] = *first.summary.percentiles[0] - 0.005;
    other.summary.percentiles[3] = std::nullopt;
    scenario_run unmatched = make_run(*find_measure("npv_after_tax"), 1);
    const std::vector<scenario_run> runs{first, other, unmatched};
    const std::string text = summary_report(runs, false);
    const std::size_t at = text.find("\ndifference to office.json\n");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_TRUE(std::regex_search(
        text.substr(at),
        std::regex("\n  other\\.json +irr_after_tax +\\+1\\.25% +-0\\.50% +n/a +0\\.00%\n")))
        << text.substr(at);
    // A measure the first file did not run has no row.
    EXPECT_EQ(text.substr(at).find("npv_after_tax"), std::string::npos);
}

TEST_F(Reports, HistogramTooltipsGiveEdgesAndShareAndTheLegendOnlyWhatIsDrawn)
{
    // Wide enough that the legend stays on one line.
    const scenario_run run = make_run(*find_measure("irr_after_tax"));
    const std::string svg = histogram_svg(run, widest_chart_width);
    EXPECT_TRUE(std::regex_search(
        svg, std::regex("<title>from -?[0-9.]+% to -?[0-9.]+%: [0-9.]+% of the trials</title>")));
    EXPECT_NE(svg.find(">discount rate 9.00%</text>"), std::string::npos);
    EXPECT_NE(svg.find("lines: the discount rate (9.00%), P5, P95, median (P50) and mean."),
              std::string::npos);

    // An amount's line is at 0; percentiles that fall on failed trials are
    // neither drawn nor named.
    scenario_run npv = make_run(*find_measure("npv_after_tax"));
    std::fill_n(npv.result.outputs.trial_results.begin(), 600, PROPSIM_NO_SOLUTION);
    npv.summary.percentiles[0] = std::nullopt;
    const std::string partial = histogram_svg(npv, widest_chart_width);
    EXPECT_NE(partial.find(">0</text>"), std::string::npos);
    EXPECT_EQ(partial.find(">P5 "), std::string::npos);
    EXPECT_NE(partial.find("lines: the line at 0, P95, median (P50) and mean."), std::string::npos);

    const std::string failed = histogram_svg(failed_run());
    EXPECT_EQ(failed.find("Bars:"), std::string::npos);
    EXPECT_EQ(failed.find("lines:"), std::string::npos);
}

TEST_F(Reports, CdfChartHasACurvePerRunInAPanelPerUnit)
{
    const std::vector<scenario_run> runs{make_run(*find_measure("irr_after_tax")),
                                         make_run(*find_measure("npv_after_tax")),
                                         make_run(*find_measure("irr_before_tax"), 1)};
    const std::string svg = cdf_svg(runs);
    EXPECT_EQ(occurrences(svg, "<polyline "), 3u);
    EXPECT_NE(svg.find(">NPV after tax (USD)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">IRR after tax, IRR before tax (% per year)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">office, irr_before_tax</text>"), std::string::npos);
    EXPECT_NE(svg.find(">discount rate 9.00%</text>"), std::string::npos);
    EXPECT_NE(svg.find(">0</text>"), std::string::npos);
    // Each curve rises from the lowest result (the bottom of the first
    // panel's share axis) to all of the trials (its top).
    std::smatch share_axis;
    ASSERT_TRUE(std::regex_search(
        svg, share_axis,
        std::regex("<line x1=\"([0-9.]+)\" y1=\"([0-9.]+)\" x2=\"\\1\" y2=\"([0-9.]+)\"")));
    const std::size_t curve = svg.find("<polyline points=\"") + 18;
    const std::string points = svg.substr(curve, svg.find('"', curve) - curve);
    EXPECT_EQ(points.substr(0, points.find(' ')), share_axis[1].str() + "," + share_axis[3].str());
    EXPECT_EQ(points.substr(points.rfind(',')), "," + share_axis[2].str());
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace propsim_tools
