#include "worksheet_numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "number_format.h"

namespace propsim_tools {
namespace {

constexpr std::string_view CELL_START = "<c r=\"";
constexpr std::string_view VALUE_START = "<v>";
constexpr std::string_view VALUE_END = "</v>";

// The library's own text of a number: its printf format, in this process's
// locale as the library's is.
std::string library_text(double value)
{
    std::array<char, 32> buffer{};
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.16G", value);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// Whether the library's text of a number is the double to its 16 digits
// (less than one part in 10^15 away): the cell the rewrite changes must hold
// the number written there. Read rather than printed again, as printf's cost
// would be as much as the rest of the rewrite's; only a text beyond the
// doubles' range (the largest ones' 16 digits round up past it) is printed.
bool is_library_text_of(std::string_view text, double value)
{
    double read = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (error == std::errc::result_out_of_range) return text == library_text(value);
    return error == std::errc() && end == text.data() + text.size() &&
           std::fabs(read - value) <= std::fabs(value) * 1e-15;
}

[[noreturn]] void refuse_rewrite(const std::string& reason)
{
    throw std::runtime_error("cannot write the workbook's numbers whole: " + reason);
}

}  // namespace

std::string cell_reference(std::uint32_t row, std::uint16_t column)
{
    std::string letters;
    for (unsigned c = column + 1u; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(std::uint64_t{row} + 1);
}

std::string worksheet_with_exact_numbers(std::string_view xml,
                                         std::span<const written_number> numbers)
{
    std::string out;
    out.reserve(xml.size() + numbers.size() * 2);
    std::size_t copied = 0;
    std::size_t next = 0;  // of `numbers`
    for (std::size_t at = xml.find(CELL_START); at != std::string_view::npos;
         at = xml.find(CELL_START, at + 1)) {
        const std::size_t tag_end = xml.find('>', at);
        if (tag_end == std::string_view::npos) refuse_rewrite("a cell of the sheet is not closed");
        const std::string_view tag = xml.substr(at, tag_end - at);
        const std::size_t reference_end = tag.find('"', CELL_START.size());
        const std::string_view reference =
            tag.substr(CELL_START.size(), reference_end - CELL_START.size());
        // A typed cell (t="s": a shared text) or an empty one holds no number.
        if (tag.find(" t=\"") != std::string_view::npos || tag.ends_with('/')) continue;
        const std::size_t value_start = tag_end + 1 + VALUE_START.size();
        const std::size_t value_end = xml.find(VALUE_END, tag_end);
        if (xml.substr(tag_end + 1, VALUE_START.size()) != VALUE_START ||
            value_end == std::string_view::npos)
            refuse_rewrite("the cell " + std::string(reference) +
                           " holds something other than a value");
        if (next == numbers.size())
            refuse_rewrite("the cell " + std::string(reference) +
                           " holds a number none was written to");
        const written_number& n = numbers[next++];
        const std::string expected = cell_reference(n.row, n.column);
        const std::string_view text = xml.substr(value_start, value_end - value_start);
        if (reference != expected)
            refuse_rewrite("the cell " + std::string(reference) + " was found where " + expected +
                           " was written");
        if (!is_library_text_of(text, n.value))
            refuse_rewrite("the cell " + expected + " holds " + std::string(text) + ", not " +
                           exact_number(n.value));
        out.append(xml.substr(copied, value_start - copied));
        out.append(exact_number(n.value));
        copied = value_end;
    }
    if (next != numbers.size())
        refuse_rewrite("the number written to " +
                       cell_reference(numbers[next].row, numbers[next].column) +
                       " is not in the sheet");
    out.append(xml.substr(copied));
    return out;
}

}  // namespace propsim_tools
