#include "svg_document.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "number_format.h"
#include "utf8_text.h"

namespace propsim_tools {

double chart_width(double requested)
{
    return std::clamp(requested, narrowest_chart_width, widest_chart_width);
}

std::optional<std::string> chart_width_problem(double width)
{
    if (width >= narrowest_chart_width && width <= widest_chart_width) return std::nullopt;
    return "a chart's width in pixels from " + format_amount(narrowest_chart_width) + " to " +
           format_amount(widest_chart_width);
}

chart_sides sides_of(double width)
{
    const bool narrow = width < 480.0;
    return {narrow, narrow ? 8.0 : 20.0, width - (narrow ? 24.0 : 40.0)};
}

std::string coordinate(double v)
{
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.1f", v);
    return buffer.data();
}

double tick_spacing(double span, double count)
{
    const double rough = span / count;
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

double text_width(std::string_view text, double size)
{
    // Capitals, 'm', 'w' and '%' run to about three quarters of the size,
    // other letters and digits to just over a half.
    double ems = 0.0;
    for_each_character(text, [&](std::optional<char32_t> character, std::string_view) {
        const char32_t c = character.value_or(0xFFFD);
        const bool wide = (c >= 'A' && c <= 'Z') || c == 'm' || c == 'w' || c == '%' || c > 0x7F;
        ems += wide ? 0.78 : 0.6;
    });
    return ems * size;
}

namespace {

// The longest start of `text` that fits the width with "…" after it.
std::string cut_short(std::string_view text, double size, double width)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    std::string kept;
    bool full = false;
    for_each_character(text, [&](std::optional<char32_t>, std::string_view bytes) {
        full = full || text_width(kept + std::string(bytes) + ellipsis, size) > width;
        if (!full) kept += bytes;
    });
    return kept + ellipsis;
}

}  // namespace

std::string fitted_line(std::string_view text, double size, double width)
{
    return text_width(text, size) <= width ? std::string(text) : cut_short(text, size, width);
}

std::vector<std::string> wrapped_lines(std::string_view text, double size, double width,
                                       std::string_view breaks)
{
    // The text in pieces, each ending after a break character.
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t at = text.find_first_of(breaks, start);
        const std::size_t end = at == std::string_view::npos ? text.size() : at + 1;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    std::vector<std::string> lines;
    std::string line;
    const auto close_line = [&] {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        line.clear();
    };
    for (const std::string_view piece : pieces) {
        std::string_view shown = piece;
        while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
        if (text_width(line + std::string(shown), size) <= width) {
            line += piece;
            continue;
        }
        close_line();
        if (text_width(shown, size) <= width) line = std::string(piece);
        else lines.push_back(fitted_line(shown, size, width));
    }
    close_line();
    return lines;
}

svg_writer::svg_writer(double chart_width) : width(chart_width) {}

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

double svg_writer::paragraph(double x, double y, std::string_view content, double size,
                             double wrap_width, double line_height, const std::string& style)
{
    const std::string sized =
        "font-size=\"" + coordinate(size) + "\"" + (style.empty() ? "" : " " + style);
    for (const std::string& l : wrapped_lines(content, size, wrap_width)) {
        text(x, y, l, sized);
        y += line_height;
    }
    return y;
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

double svg_writer::heading(double margin, std::string_view title, std::string_view subtitle)
{
    const double line_width = width - 2 * margin;
    const double y =
        paragraph(margin, 28, title, title_text_size, line_width, 21, "font-weight=\"bold\"");
    return paragraph(margin, y - 1, subtitle, body_text_size, line_width, 17, "fill=\"#444\"");
}

void svg_writer::upward_text(double x, double y, const std::string& content)
{
    const std::string at = coordinate(x) + " " + coordinate(y);
    out += "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" transform=\"rotate(-90 " +
           at + ")\" text-anchor=\"middle\" font-weight=\"bold\">" + xml_escaped(content) +
           "</text>\n";
}

std::string svg_writer::finish(double height)
{
    std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        coordinate(width) + "\" height=\"" + coordinate(height) + "\" viewBox=\"0 0 " +
        coordinate(width) + " " + coordinate(height) +
        "\" font-family=\"sans-serif\" font-size=\"" + coordinate(body_text_size) + "\">\n";
    out.swap(document);
    rect(0, 0, width, height, "fill=\"white\"");
    out += document + "</svg>\n";
    return std::move(out);
}

namespace {

// The edge kept free between a chart's text and its sides.
constexpr double edge = 4.0;

struct tick {
    double position;  // of the tick
    double centre;    // of its label, moved in from the chart's edges
    std::string label;
};

// Ticks at the spacing for `count`, or nothing when their labels would come
// closer than a gap that keeps them apart for a reader.
std::optional<std::vector<tick>> value_ticks(const axis& x, double left, double right,
                                             double chart_width, bool is_rate, double count)
{
    const double spacing = tick_spacing(x.high - x.low, count);
    const double magnitude = std::max(std::fabs(x.low), std::fabs(x.high));
    const double first = std::ceil(x.low / spacing);
    std::vector<tick> ticks;
    // The count bounds the loop where the range is below a double's precision.
    for (double i = first; i * spacing <= x.high && i < first + 20; i += 1.0) {
        const double t = i * spacing;
        const double px = x.position(t, left, right);
        std::string label = format_tick(t, spacing, magnitude, is_rate);
        const double half = text_width(label, body_text_size) / 2;
        const double centre = std::clamp(px, half + edge, chart_width - half - edge);
        if (!ticks.empty() &&
            ticks.back().centre + text_width(ticks.back().label, body_text_size) / 2 + 16 >
                centre - half)
            return std::nullopt;
        ticks.push_back({px, centre, std::move(label)});
    }
    return ticks;
}

}  // namespace

double draw_value_axis(svg_writer& svg, const axis& x, double left, double right, double bottom,
                       bool is_rate, const std::string& title)
{
    svg.line(left, bottom, right, bottom, "stroke=\"#333\"");
    std::vector<tick> ticks;
    for (int count = 8; count >= 1; --count) {
        if (auto fitting = value_ticks(x, left, right, svg.width, is_rate, count)) {
            ticks = std::move(*fitting);
            break;
        }
    }
    for (const tick& t : ticks) {
        svg.line(t.position, bottom, t.position, bottom + 6, "stroke=\"#333\"");
        svg.text(t.centre, bottom + 22, t.label, "text-anchor=\"middle\"");
    }
    const double centre = (left + right) / 2;
    const double room = 2 * std::min(centre - edge, svg.width - edge - centre);
    double y = bottom + 44;
    for (const std::string& l : wrapped_lines(title, body_text_size * 1.05, room)) {
        svg.text(centre, y, l, "text-anchor=\"middle\" font-weight=\"bold\"");
        y += 17;
    }
    return y;
}

double share_axis_left(const share_ticks& ticks)
{
    double widest = 0.0;
    for (const auto& t : ticks) widest = std::max(widest, text_width(t.second, body_text_size));
    // The upward title's line, then the labels, then the ticks.
    return 26.0 + widest + 12.0;
}

void draw_share_axis(svg_writer& svg, const share_ticks& ticks, double left, double right,
                     double top, double bottom, const std::string& title)
{
    svg.line(left, top, left, bottom, "stroke=\"#333\"");
    const axis y{0.0, 1.0};
    for (const auto& [share, label] : ticks) {
        const double py = y.position(share, bottom, top);
        svg.line(left - 6, py, left, py, "stroke=\"#333\"");
        svg.line(left, py, right, py, "stroke=\"#ddd\"");
        svg.text(left - 10, py + 4, label, "text-anchor=\"end\"");
    }
    svg.upward_text(16, (top + bottom) / 2, title);
}

label_rows::place label_rows::add(double centre, const std::string& label, double size)
{
    const double half = text_width(label, size) / 2;
    const double moved = std::clamp(centre, half + edge, chart_width_ - half - edge);
    for (int row = 0;; ++row) {
        if (row == count()) taken_.emplace_back();
        auto& spans = taken_[static_cast<std::size_t>(row)];
        const bool free =
            std::none_of(spans.begin(), spans.end(), [&](const std::pair<double, double>& t) {
                return moved - half - 4 < t.second && t.first < moved + half + 4;
            });
        if (free) {
            spans.emplace_back(moved - half, moved + half);
            return {moved, row};
        }
    }
}

}  // namespace propsim_tools
