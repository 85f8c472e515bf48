// The pieces every chart of the programs is drawn with: a standalone SVG
// document laid out for the width it is shown at, coordinates to a tenth,
// text measured and wrapped to a width, and axes with round tick spacings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace propsim_tools {

// The widths in CSS pixels a chart is drawn for. A chart is shown at 1:1
// (its width and its viewBox are equal), so its text keeps the sizes below
// on any screen.
constexpr double narrowest_chart_width = 280.0;
constexpr double widest_chart_width = 1600.0;
// Fits between the margins of A4 and Letter alike (180 mm at 96 pixels to
// the inch) and on a screen: for callers that name no width.
constexpr double default_chart_width = 680.0;

// Text sizes in pixels; the smallest is still easy to read.
constexpr double title_text_size = 17.0;
constexpr double message_text_size = 16.0;
constexpr double body_text_size = 13.0;
constexpr double small_text_size = 12.0;

// A width inside the range charts are drawn for.
double chart_width(double requested);

// Why a chart cannot be drawn `width` pixels wide, or nothing.
std::optional<std::string> chart_width_problem(double width);

// A chart's sides at its width: the margin its text keeps at either side,
// and where its plot ends on the right, leaving room for the last tick's
// label. A narrow chart (a phone's) keeps less of its width for them.
struct chart_sides {
    bool narrow;
    double margin;
    double plot_right;
};
chart_sides sides_of(double width);

// A coordinate to one decimal place.
std::string coordinate(double v);

// 1, 2, 2.5 or 5 times a power of ten, about a `count`th of `span`.
double tick_spacing(double span, double count = 6.0);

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

// How wide a sans-serif text is drawn at `size`, a little more than most
// fonts need (the widest letters aside), so that what is laid out by it fits.
double text_width(std::string_view text, double size);

// The text in lines no wider than `width`, broken after a space or after
// one of `breaks`; a part wider than the width alone is cut short with "…".
std::vector<std::string> wrapped_lines(std::string_view text, double size, double width,
                                       std::string_view breaks = " ");

// The text on one line no wider than `width`, cut short with "…" if need be.
std::string fitted_line(std::string_view text, double size, double width);

struct svg_writer {
    std::string out;  // the document's content so far
    double width;
    explicit svg_writer(double width);
    void line(double x1, double y1, double x2, double y2, const std::string& style);
    void text(double x, double y, const std::string& content, const std::string& style);
    // The text wrapped to `wrap_width`, its first baseline at `y`, a line
    // every `line_height`; returns the baseline after the last line.
    double paragraph(double x, double y, std::string_view content, double size, double wrap_width,
                     double line_height, const std::string& style);
    // With a tooltip, the shape holds it as its title.
    void rect(double x, double y, double w, double h, const std::string& style,
              const std::string& tooltip = "");
    void polyline(const std::string& points, const std::string& style,
                  const std::string& tooltip = "");
    // A chart's bold title and the line below it, each wrapped between the
    // margins; returns the baseline after the second.
    double heading(double margin, std::string_view title, std::string_view subtitle);
    // A bold title turned to read upwards, centred at (x, y).
    void upward_text(double x, double y, const std::string& content);
    // The document, its height now known, with a white background.
    std::string finish(double height);
};

// A horizontal value axis at `bottom` from `left` to `right`: ticks at round
// spacings labelled in short form (percentages for a rate), as many as have
// room for their labels, and `title` centred below, wrapped to the chart's
// width. Returns the baseline below the title.
double draw_value_axis(svg_writer& svg, const axis& x, double left, double right, double bottom,
                       bool is_rate, const std::string& title);

// The tick labels of a share axis and their values (0 to 1 of the axis).
using share_ticks = std::vector<std::pair<double, std::string>>;

// Where the plot starts so that the upward title and the tick labels of a
// share axis fit to its left.
double share_axis_left(const share_ticks& ticks);

// A vertical share axis at `left` from `bottom` to `top`: a tick, a label and
// a grid line to `right` at each of `ticks`, and the upward `title`.
void draw_share_axis(svg_writer& svg, const share_ticks& ticks, double left, double right,
                     double top, double bottom, const std::string& title);

// Labels in rows above a plot: each takes the lowest row where it runs into
// no label already placed, its centre moved in from the chart's edges.
class label_rows {
public:
    explicit label_rows(double chart_width) : chart_width_(chart_width) {}
    struct place {
        double centre;
        int row;
    };
    place add(double centre, const std::string& label, double size);
    int count() const { return static_cast<int>(taken_.size()); }

private:
    double chart_width_;
    std::vector<std::vector<std::pair<double, double>>> taken_;
};

}  // namespace propsim_tools
