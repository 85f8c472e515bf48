// A workbook (.xlsx) of plain sheets: rows of cells, each a number, a text
// or nothing, a number shown as an amount, a rate or a ratio. Every number
// is stored as the double it is, never as its rounded text.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace propsim_tools {

// How a cell's number is shown; the stored value is the same double.
enum class cell_style {
    plain,    // as the spreadsheet shows a number by default
    amount,   // money: 1,234.56
    percent,  // a rate: 6.50%
    ratio,    // a coverage or a multiple: 1.25
    heading   // a text in bold
};

struct workbook_cell {
    std::variant<std::monostate, double, std::string> value;  // monostate: left empty
    cell_style style = cell_style::plain;
};

struct workbook_sheet {
    std::string name;  // at most 31 characters, none of []:*?/\ (the format's rule)
    std::vector<std::vector<workbook_cell>> rows;
    int frozen_rows = 0;            // rows kept in view while the rest scrolls
    int frozen_columns = 0;         // columns kept in view (the labels)
    double first_column_width = 0;  // in characters; 0: the default
};

// A number cell; a value that is not finite is left empty, as the JSON
// documents write it as null, and a negative zero is 0, as they write it.
workbook_cell number_cell(double value, cell_style style = cell_style::plain);
workbook_cell text_cell(std::string text, cell_style style = cell_style::plain);

// The workbook's bytes, the sheets in order, each number cell's text the
// shortest that reads back as its double. Throws std::runtime_error when the
// workbook cannot be made.
std::string workbook_bytes(const std::vector<workbook_sheet>& sheets);

}  // namespace propsim_tools
