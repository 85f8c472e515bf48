#include "workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <unistd.h>

#include "file_io.h"
#include "temporary_files.h"
#include "worksheet_numbers.h"
#include "zip_archive.h"

namespace propsim_tools {
namespace {

// The largest workbook read back from its temporary file: a run of 10,000
// trials takes about 200 KB.
constexpr std::size_t WORKBOOK_SIZE_LIMIT = 1u << 30;

struct workbook_closer {
    void operator()(lxw_workbook* w) const { workbook_close(w); }
};

// The library's number formats, one a style.
struct styles {
    lxw_format* amount;
    lxw_format* percent;
    lxw_format* ratio;
    lxw_format* heading;
};

styles make_styles(lxw_workbook* w)
{
    const auto numbers = [&](const char* code) {
        lxw_format* f = workbook_add_format(w);
        format_set_num_format(f, code);
        return f;
    };
    lxw_format* heading = workbook_add_format(w);
    format_set_bold(heading);
    return {numbers("#,##0.00"), numbers("0.00%"), numbers("0.00"), heading};
}

lxw_format* format_of(const styles& s, cell_style style)
{
    switch (style) {
    case cell_style::amount: return s.amount;
    case cell_style::percent: return s.percent;
    case cell_style::ratio: return s.ratio;
    case cell_style::heading: return s.heading;
    case cell_style::plain: break;
    }
    return nullptr;
}

void check(lxw_error error, const char* doing)
{
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(std::string("cannot ") + doing + ": " + lxw_strerror(error));
}

// Writes the sheet's cells; each number's cell and double go to `numbers`.
void write_sheet(lxw_workbook* w, const styles& s, const workbook_sheet& sheet,
                 std::vector<written_number>& numbers)
{
    lxw_worksheet* ws = workbook_add_worksheet(w, sheet.name.c_str());
    if (ws == nullptr) throw std::runtime_error("cannot add the sheet " + sheet.name);
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        const auto row = static_cast<lxw_row_t>(r);
        for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
            const workbook_cell& cell = sheet.rows[r][c];
            const auto col = static_cast<lxw_col_t>(c);
            lxw_format* format = format_of(s, cell.style);
            if (const double* number = std::get_if<double>(&cell.value)) {
                if (!std::isfinite(*number))
                    throw std::runtime_error("a cell's number is not finite");
                check(worksheet_write_number(ws, row, col, *number, format), "write a number");
                numbers.push_back({row, col, *number});
            } else if (const std::string* text = std::get_if<std::string>(&cell.value))
                check(worksheet_write_string(ws, row, col, text->c_str(), format), "write a text");
        }
    }
    if (sheet.first_column_width > 0)
        worksheet_set_column(ws, 0, 0, sheet.first_column_width, nullptr);
    if (sheet.frozen_rows > 0 || sheet.frozen_columns > 0)
        worksheet_freeze_panes(ws, static_cast<lxw_row_t>(sheet.frozen_rows),
                               static_cast<lxw_col_t>(sheet.frozen_columns));
}

// Removes the temporary file however the workbook's making ends.
struct temporary_file {
    std::string path;
    ~temporary_file() { remove_temporary_file(path); }
};

// The library names the sheets' parts by their places, from 1.
std::string worksheet_part(std::size_t sheet)
{
    return "xl/worksheets/sheet" + std::to_string(sheet + 1) + ".xml";
}

// The library's archive with each sheet's number cells holding their whole
// doubles; every other part as the library wrote it.
std::string with_exact_numbers(std::string_view archive,
                               const std::vector<std::vector<written_number>>& numbers)
{
    std::vector<zip_member> members = read_zip_archive(archive);
    for (std::size_t sheet = 0; sheet < numbers.size(); ++sheet) {
        const std::string part = worksheet_part(sheet);
        const auto member = std::find_if(members.begin(), members.end(),
                                         [&](const zip_member& m) { return m.name == part; });
        if (member == members.end()) throw std::runtime_error("the workbook has no " + part);
        member->content = worksheet_with_exact_numbers(member->content, numbers[sheet]);
    }
    return zip_archive_bytes(members);
}

}  // namespace

workbook_cell number_cell(double value, cell_style style)
{
    if (!std::isfinite(value)) return {std::monostate{}, style};
    // No negative zero, as in the JSON documents: "-0" reads as a loss.
    return {value == 0.0 ? 0.0 : value, style};
}

workbook_cell text_cell(std::string text, cell_style style) { return {std::move(text), style}; }

std::string workbook_bytes(const std::vector<workbook_sheet>& sheets)
{
    // The library writes to a named file only: the workbook is made in a
    // temporary file and read back, to go out as every other output does.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "propsim-workbook-XXXXXX").string();
    const int fd = create_temporary_file(pattern);
    if (fd < 0) throw std::runtime_error("cannot create a temporary file for the workbook");
    const temporary_file file{pattern};
    ::close(fd);
    std::vector<std::vector<written_number>> numbers(sheets.size());
    {
        std::unique_ptr<lxw_workbook, workbook_closer> w(workbook_new(file.path.c_str()));
        if (!w) throw std::runtime_error("cannot start the workbook");
        const styles s = make_styles(w.get());
        for (std::size_t i = 0; i < sheets.size(); ++i)
            write_sheet(w.get(), s, sheets[i], numbers[i]);
        check(workbook_close(w.release()), "write the workbook");
    }
    auto read = read_text_file(file.path, WORKBOOK_SIZE_LIMIT);
    if (const auto* failure = std::get_if<read_failure>(&read))
        throw std::runtime_error(failure->message);
    return with_exact_numbers(std::get<std::string>(read), numbers);
}

}  // namespace propsim_tools
