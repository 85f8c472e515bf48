// The pieces every chart of the programs is drawn with: a standalone SVG
// document, coordinates to a tenth, and axes with round tick spacings.
#pragma once

#include <string>
#include <string_view>

namespace propsim_tools {

// A coordinate to one decimal place.
std::string coordinate(double v);

// 1, 2, 2.5 or 5 times a power of ten, about a sixth of `span`.
double tick_spacing(double span);

// A range of values drawn between two positions.
struct axis {
    double low, high;
    double position(double v, double from, double to) const
    {
        return from + (v - low) / (high - low) * (to - from);
    }
};

// Text made safe inside XML elements and attributes: markup escaped, and
// what XML does not allow replaced by U+FFFD.
std::string xml_escaped(std::string_view text);

struct svg_writer {
    std::string out;
    // Opens the document with a white background.
    svg_writer(double width, double height);
    void line(double x1, double y1, double x2, double y2, const std::string& style);
    void text(double x, double y, const std::string& content, const std::string& style);
    // With a tooltip, the shape holds it as its title.
    void rect(double x, double y, double w, double h, const std::string& style,
              const std::string& tooltip = "");
    void polyline(const std::string& points, const std::string& style,
                  const std::string& tooltip = "");
    // Closes the document and hands it over.
    std::string finish();
};

// A horizontal value axis at `bottom` from `left` to `right`: ticks at round
// spacings labelled in short form (percentages for a rate), and `title`
// centred below.
void draw_value_axis(svg_writer& svg, const axis& x, double left, double right, double bottom,
                     bool is_rate, const std::string& title);

}  // namespace propsim_tools
