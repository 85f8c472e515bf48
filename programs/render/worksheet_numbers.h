// The number cells of a worksheet's XML given their doubles' whole text.
// libxlsxwriter writes each number with printf's "%.16G", one digit short of
// what every double needs to read back as itself (0.1 + 0.2, which is
// 0.30000000000000004, comes out as 0.3, another double): each number
// written is kept beside the workbook and its cell's text replaced, once the
// library has written the sheet, by the shortest text that reads back as the
// same double.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace propsim_tools {

// A number as it was handed to the library: its cell (from 0) and value.
struct written_number {
    std::uint32_t row;
    std::uint16_t column;
    double value;
};

// "B2" for row 1, column 1.
std::string cell_reference(std::uint32_t row, std::uint16_t column);

// The sheet's XML with the number cells' values rewritten. `numbers` are
// the sheet's number cells in the order written, row by row, left to right,
// as the library lays them out. Throws std::runtime_error when the sheet's
// number cells are not exactly those: another cell, another count, or a
// text that is not that double to 16 significant digits.
std::string worksheet_with_exact_numbers(std::string_view xml,
                                         std::span<const written_number> numbers);

}  // namespace propsim_tools
