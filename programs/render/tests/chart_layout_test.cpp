// The charts laid out for the width they are shown at, from the narrowest
// to the widest: every text at a readable size, nothing drawn beyond the
// chart's edges, and no two texts on top of each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "cdf_chart.h"
#include "office_runs.h"
#include "svg_chart.h"
#include "svg_document.h"
#include "tornado_chart.h"

namespace propsim_tools {
namespace {

// A text as drawn, its box estimated from its size and characters.
struct drawn_text {
    std::string content;
    double size, left, right, top, bottom;
    bool upward;
};

std::string attribute(const std::string& element, const std::string& name)
{
    const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(element, m, pattern) ? m[1].str() : "";
}

double number_attribute(const std::string& element, const std::string& name)
{
    const std::string text = attribute(element, name);
    return text.empty() ? 0.0 : std::stod(text);
}

struct chart {
    double width, height, view_width, root_font_size;
    std::vector<drawn_text> texts;
    std::vector<std::string> shapes;  // every line, rect and polyline
};

chart read_chart(const std::string& svg)
{
    chart c{};
    std::smatch root;
    EXPECT_TRUE(std::regex_search(svg, root, std::regex("<svg [^>]*>")));
    const std::string head = root.str();
    c.width = number_attribute(head, "width");
    c.height = number_attribute(head, "height");
    const std::string view = attribute(head, "viewBox");
    c.view_width = std::stod(view.substr(4, view.find(' ', 4) - 4));
    c.root_font_size = number_attribute(head, "font-size");
    const std::regex text_pattern("<text ([^>]*)>([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text_pattern);
         it != std::sregex_iterator(); ++it) {
        const std::string element = " " + (*it)[1].str();
        drawn_text t;
        t.content = (*it)[2].str();
        const std::string size = attribute(element, "font-size");
        t.size = size.empty() ? c.root_font_size : std::stod(size);
        // The escapes stand for one character each.
        const std::string shown = std::regex_replace(t.content, std::regex("&[a-z]+;"), "x");
        const double w = text_width(shown, t.size);
        const double x = number_attribute(element, "x"), y = number_attribute(element, "y");
        t.upward = !attribute(element, "transform").empty();
        const std::string anchor = attribute(element, "text-anchor");
        const double start = anchor == "middle" ? -w / 2 : anchor == "end" ? -w : 0.0;
        if (t.upward) {  // turned a quarter: its length runs up the chart
            t.left = x - t.size * 0.8;
            t.right = x + t.size * 0.25;
            t.top = y + start;
            t.bottom = y + start + w;
        } else {
            t.left = x + start;
            t.right = x + start + w;
            t.top = y - t.size * 0.8;
            t.bottom = y + t.size * 0.25;
        }
        c.texts.push_back(t);
    }
    const std::regex shape_pattern("<(line|rect|polyline) [^>]*>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), shape_pattern);
         it != std::sregex_iterator(); ++it)
        c.shapes.push_back(" " + it->str());
    return c;
}

// The x coordinates a shape reaches.
std::vector<double> shape_xs(const std::string& shape)
{
    if (shape.starts_with(" <line"))
        return {number_attribute(shape, "x1"), number_attribute(shape, "x2")};
    if (shape.starts_with(" <rect")) {
        const double x = number_attribute(shape, "x");
        return {x, x + number_attribute(shape, "width")};
    }
    std::vector<double> xs;
    const std::string points = attribute(shape, "points");
    const std::regex pair("(-?[0-9.]+),(-?[0-9.]+)");
    for (auto it = std::sregex_iterator(points.begin(), points.end(), pair);
         it != std::sregex_iterator(); ++it)
        xs.push_back(std::stod((*it)[1].str()));
    return xs;
}

// Checks one chart drawn for `requested` pixels.
void expect_readable_within(const std::string& svg, double requested)
{
    const chart c = read_chart(svg);
    const double width = std::clamp(requested, narrowest_chart_width, widest_chart_width);
    EXPECT_EQ(c.width, width);
    EXPECT_EQ(c.view_width, c.width);  // shown at 1:1
    ASSERT_FALSE(c.texts.empty());
    for (const drawn_text& t : c.texts) {
        SCOPED_TRACE(t.content);
        EXPECT_GE(t.size, 10.0);
        EXPECT_GE(t.left, 0.0);
        EXPECT_LE(t.right, c.width);
        EXPECT_GE(t.top, 0.0);
        EXPECT_LE(t.bottom, c.height);
    }
    for (const std::string& shape : c.shapes)
        for (const double x : shape_xs(shape)) {
            EXPECT_GE(x, 0.0) << shape;
            EXPECT_LE(x, c.width) << shape;
        }
    for (std::size_t a = 0; a < c.texts.size(); ++a)
        for (std::size_t b = a + 1; b < c.texts.size(); ++b) {
            const drawn_text &p = c.texts[a], &q = c.texts[b];
            const bool apart =
                p.right <= q.left || q.right <= p.left || p.bottom <= q.top || q.bottom <= p.top;
            EXPECT_TRUE(apart) << "'" << p.content << "' runs into '" << q.content << "'";
        }
}

// Narrowest, a phone's frame, a half of a laptop's, the report's, the
// widest, and the widths outside the range (drawn at its ends).
constexpr double widths[] = {narrowest_chart_width, 328, 388, default_chart_width, 1000,
                             widest_chart_width,    100, 5000};

class ChartLayout : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scenario_ = new scenario_input(office_scenario());
        scenario_->name = "A long property name that runs past the width of a phone's chart";
    }
    static void TearDownTestSuite() { delete scenario_; }

    static scenario_run make_run(const char* measure_name, const std::string& stem = "office")
    {
        return office_run(*scenario_, *find_measure(measure_name), 0, stem);
    }

    static inline scenario_input* scenario_ = nullptr;
};

TEST_F(ChartLayout, HistogramsOfRatesAndAmountsAtEveryWidth)
{
    for (const char* measure : {"irr_after_tax", "npv_after_tax", "npv_before_tax"}) {
        const scenario_run run = make_run(measure);
        for (const double width : widths) {
            SCOPED_TRACE(std::string(measure) + " at " + std::to_string(width));
            expect_readable_within(histogram_svg(run, width), width);
        }
    }
}

TEST_F(ChartLayout, CdfPanelsAndTheirKeyAtEveryWidth)
{
    const std::vector<scenario_run> runs{
        make_run("irr_after_tax"), make_run("npv_after_tax"),
        make_run("irr_before_tax", "a-file-with-a-very-long-name-indeed-for-the-key")};
    for (const double width : widths) {
        SCOPED_TRACE(width);
        const std::string svg = cdf_svg(runs, width);
        expect_readable_within(svg, width);
        // The long name is cut short only where the key has no room for it.
        const bool whole = svg.find(
                               ">a-file-with-a-very-long-name-indeed-for-the-key, "
                               "irr_before_tax</text>") != std::string::npos;
        EXPECT_EQ(whole, width >= widest_chart_width) << svg;
    }
}

TEST_F(ChartLayout, TornadoNamesWrapAfterTheirDotsWhereTheColumnIsNarrow)
{
    sensitivity_result r{};
    r.measure = find_measure("irr_after_tax");
    r.holding_years = 10;
    r.seed = 42;
    r.change = 0.1;
    r.points = 0.01;
    r.base.mean = 0.0792;
    const char* names[] = {"property.operating_expenses.growth", "loan.ltv",
                           "property.other_income.start", "holding_years",
                           "an-unbroken-name-longer-than-the-column"};
    double swing = 0.02;
    for (const char* name : names) {
        moved_input input{};
        input.field = name;
        input.low.mean = 0.0792 - swing;
        input.high.mean = 0.0792 + swing * 0.7;
        r.inputs.push_back(input);
        swing /= 2;
    }
    for (const double width : widths) {
        SCOPED_TRACE(width);
        const std::string svg = tornado_svg(r, *scenario_, width);
        expect_readable_within(svg, width);
        // Every name whole in its tooltip, whatever its label shows.
        for (const char* name : names)
            EXPECT_NE(svg.find(std::string("<title>") + name + " up: mean "), std::string::npos);
    }
    const std::string narrow = tornado_svg(r, *scenario_, narrowest_chart_width);
    EXPECT_NE(narrow.find(">property.<"), std::string::npos) << narrow;
    EXPECT_NE(narrow.find(">operating_<"), std::string::npos) << narrow;
    EXPECT_NE(narrow.find("\xE2\x80\xA6</text>"), std::string::npos);  // cut short
    const std::string wide = tornado_svg(r, *scenario_, widest_chart_width);
    EXPECT_NE(wide.find(">property.operating_expenses.growth<"), std::string::npos);
}

TEST(ChartText, WrappedAndCutToTheWidth)
{
    const double size = 10.0;  // a character is 6 pixels wide; a capital or "…" 7.8
    EXPECT_EQ(wrapped_lines("one two three", size, 1000),
              std::vector<std::string>{"one two three"});
    EXPECT_EQ(wrapped_lines("one two three", size, 48),
              (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(wrapped_lines("loan.rate", size, 36, "._ "),
              (std::vector<std::string>{"loan.", "rate"}));
    EXPECT_EQ(wrapped_lines("abcdefghij", size, 38), std::vector<std::string>{"abcde\xE2\x80\xA6"});
    EXPECT_EQ(fitted_line("abcdef", size, 36), "abcdef");
    EXPECT_EQ(wrapped_lines("", size, 36), std::vector<std::string>{});
    EXPECT_EQ(chart_width(10), narrowest_chart_width);
    EXPECT_EQ(chart_width(1e9), widest_chart_width);
    EXPECT_EQ(chart_width(500), 500);
}

}  // namespace
}  // namespace propsim_tools
