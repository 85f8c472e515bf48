#include "svg_document.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "number_format.h"
#include "utf8_text.h"

namespace propsim_tools {

std::string coordinate(double v)
{
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.1f", v);
    return buffer.data();
}

double tick_spacing(double span)
{
    const double rough = span / 6.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 2.5, 5.0})
        if (m * power >= rough) return m * power;
    return 10.0 * power;
}

std::string xml_escaped(std::string_view text)
{
    // What XML 1.0 does not allow in a document at all (most C0 controls,
    // U+FFFE, U+FFFF, and bytes that are not well-formed UTF-8, surrogates
    // among them) becomes U+FFFD, so that no text makes the chart ill-formed.
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    for_each_character(text, [&](std::optional<char32_t> character, std::string_view bytes) {
        const char32_t c = character.value_or(0xFFFD);
        if (!character || (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE ||
            c == 0xFFFF) {
            out += replacement;
            return;
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += bytes;
        }
    });
    return out;
}

svg_writer::svg_writer(double width, double height)
{
    out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        coordinate(width) + "\" height=\"" + coordinate(height) + "\" viewBox=\"0 0 " +
        coordinate(width) + " " + coordinate(height) +
        "\" font-family=\"sans-serif\" font-size=\"13\">\n";
    rect(0, 0, width, height, "fill=\"white\"");
}

void svg_writer::line(double x1, double y1, double x2, double y2, const std::string& style)
{
    out += "<line x1=\"" + coordinate(x1) + "\" y1=\"" + coordinate(y1) + "\" x2=\"" +
           coordinate(x2) + "\" y2=\"" + coordinate(y2) + "\" " + style + "/>\n";
}

void svg_writer::text(double x, double y, const std::string& content, const std::string& style)
{
    out += "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" " + style + ">" +
           xml_escaped(content) + "</text>\n";
}

void svg_writer::rect(double x, double y, double w, double h, const std::string& style,
                      const std::string& tooltip)
{
    out += "<rect x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" width=\"" +
           coordinate(w) + "\" height=\"" + coordinate(h) + "\" " + style;
    out += tooltip.empty() ? "/>\n" : "><title>" + xml_escaped(tooltip) + "</title></rect>\n";
}

void svg_writer::polyline(const std::string& points, const std::string& style,
                          const std::string& tooltip)
{
    out += "<polyline points=\"" + points + "\" fill=\"none\" " + style;
    out += tooltip.empty() ? "/>\n" : "><title>" + xml_escaped(tooltip) + "</title></polyline>\n";
}

void draw_value_axis(svg_writer& svg, const axis& x, double left, double right, double bottom,
                     bool is_rate, const std::string& title)
{
    const double spacing = tick_spacing(x.high - x.low);
    const double magnitude = std::max(std::fabs(x.low), std::fabs(x.high));
    svg.line(left, bottom, right, bottom, "stroke=\"#333\"");
    const double first = std::ceil(x.low / spacing);
    // The count bounds the loop where the range is below a double's precision.
    for (double i = first; i * spacing <= x.high && i < first + 20; i += 1.0) {
        const double t = i * spacing;
        const double px = x.position(t, left, right);
        svg.line(px, bottom, px, bottom + 6, "stroke=\"#333\"");
        svg.text(px, bottom + 22, format_tick(t, spacing, magnitude, is_rate),
                 "text-anchor=\"middle\"");
    }
    svg.text((left + right) / 2, bottom + 48, title, "text-anchor=\"middle\" font-weight=\"bold\"");
}

std::string svg_writer::finish()
{
    out += "</svg>\n";
    return std::move(out);
}

}  // namespace propsim_tools
