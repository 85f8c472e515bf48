#include "text_table.h"

#include <algorithm>

namespace propsim_tools {

std::size_t display_width(std::string_view text)
{
    // Every byte except a continuation byte (10xxxxxx) starts a character.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string render_table(const std::vector<table_row>& rows, std::string_view indent,
                         std::size_t left_columns)
{
    std::vector<std::size_t> widths;
    for (const table_row& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], display_width(row[c]));
    }
    // Each line is appended in place, its trailing spaces trimmed back to
    // where it began; no line is longer than the indent and every column at
    // its width.
    std::size_t line_length = indent.size() + 1;
    for (const std::size_t width : widths) line_length += width + 2;
    std::string out;
    out.reserve(rows.size() * line_length);
    for (const table_row& row : rows) {
        const std::size_t line_start = out.size();
        out += indent;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::size_t padding = widths[c] - display_width(row[c]);
            if (c > 0) out += "  ";
            if (c < left_columns) {
                out += row[c];
                out.append(padding, ' ');
            } else {
                out.append(padding, ' ');
                out += row[c];
            }
        }
        while (out.size() > line_start && out.back() == ' ') out.pop_back();
        out += '\n';
    }
    return out;
}

}  // namespace propsim_tools
