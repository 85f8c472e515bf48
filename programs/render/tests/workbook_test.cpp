// The workbooks' archive and numbers: zip members read back and written
// again, damaged archives refused, and every number cell holding its double.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "workbook.h"
#include "worksheet_numbers.h"
#include "zip_archive.h"

namespace propsim_tools {
namespace {

// An archive made by another zip writer (Python's zipfile): "a.txt" stored
// (2020-05-17 12:30:10), "dir/b.xml" deflated, "empty" deflated and empty.
const std::string small_zip(
    "\x50\x4b\x03\x04\x14\x00\x00\x00\x00\x00\xc5\x63\xb1\x50\x91\xee"
    "\xd3\x89\x0c\x00\x00\x00\x0c\x00\x00\x00\x05\x00\x00\x00\x61\x2e"
    "\x74\x78\x74\x73\x74\x6f\x72\x65\x64\x20\x74\x65\x78\x74\x0a\x50"
    "\x4b\x03\x04\x14\x00\x00\x00\x08\x00\x83\x18\x22\x52\xfb\xe0\xff"
    "\x98\x12\x00\x00\x00\x64\x00\x00\x00\x09\x00\x00\x00\x64\x69\x72"
    "\x2f\x62\x2e\x78\x6d\x6c\xb3\x29\xb3\x33\xd0\x33\x36\x40\x05\x36"
    "\xfa\x65\x76\x36\xd4\x93\x00\x00\x50\x4b\x03\x04\x14\x00\x00\x00"
    "\x08\x00\x00\x00\x21\x00\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00"
    "\x00\x00\x05\x00\x00\x00\x65\x6d\x70\x74\x79\x03\x00\x50\x4b\x01"
    "\x02\x14\x03\x14\x00\x00\x00\x00\x00\xc5\x63\xb1\x50\x91\xee\xd3"
    "\x89\x0c\x00\x00\x00\x0c\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x80\x01\x00\x00\x00\x00\x61\x2e\x74\x78\x74"
    "\x50\x4b\x01\x02\x14\x03\x14\x00\x00\x00\x08\x00\x83\x18\x22\x52"
    "\xfb\xe0\xff\x98\x12\x00\x00\x00\x64\x00\x00\x00\x09\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x2f\x00\x00\x00\x64\x69"
    "\x72\x2f\x62\x2e\x78\x6d\x6c\x50\x4b\x01\x02\x14\x03\x14\x00\x00"
    "\x00\x08\x00\x00\x00\x21\x00\x00\x00\x00\x00\x02\x00\x00\x00\x00"
    "\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80"
    "\x01\x68\x00\x00\x00\x65\x6d\x70\x74\x79\x50\x4b\x05\x06\x00\x00"
    "\x00\x00\x03\x00\x03\x00\x9d\x00\x00\x00\x8d\x00\x00\x00\x00\x00",
    320);

// Where the small archive's parts begin.
constexpr std::size_t B_LOCAL = 47, B_DATA = 86, CENTRAL = 141, B_CENTRAL = CENTRAL + 51, END = 298;

std::string b_content()
{
    std::string s;
    for (int i = 0; i < 4; ++i) s += "<v>0.3000000000000000</v>";
    return s;
}

TEST(ZipArchive, ReadsEachMemberOfAnotherWritersArchive)
{
    const std::vector<zip_member> members = read_zip_archive(small_zip);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].name, "a.txt");
    EXPECT_EQ(members[0].content, "stored text\n");
    EXPECT_EQ(members[0].dos_time, 0x63c5);
    EXPECT_EQ(members[0].dos_date, 0x50b1);
    EXPECT_EQ(members[1].name, "dir/b.xml");
    EXPECT_EQ(members[1].content, b_content());
    EXPECT_EQ(members[2].name, "empty");
    EXPECT_EQ(members[2].content, "");
}

TEST(ZipArchive, WritesTheMembersBackWithOnlyTheChangedOneChanged)
{
    std::vector<zip_member> members = read_zip_archive(small_zip);
    members[1].content = "<v>0.30000000000000004</v>";
    const std::vector<zip_member> again = read_zip_archive(zip_archive_bytes(members));
    ASSERT_EQ(again.size(), members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(again[i].name, members[i].name);
        EXPECT_EQ(again[i].content, members[i].content);
        EXPECT_EQ(again[i].dos_time, members[i].dos_time);
        EXPECT_EQ(again[i].dos_date, members[i].dos_date);
    }
    EXPECT_EQ(again[0].content, "stored text\n");
}

std::string with_bytes(std::size_t at, std::string_view bytes)
{
    std::string z = small_zip;
    z.replace(at, bytes.size(), bytes);
    return z;
}

TEST(ZipArchive, RefusesADamagedArchiveSayingWhat)
{
    const std::string twice = zip_archive_bytes({zip_member{"x", "1"}, zip_member{"x", "2"}});
    const struct {
        const char* what;
        std::string archive;
        const char* message;
    } cases[] = {
        {"nothing", "", "too short"},
        {"the end cut off", small_zip.substr(0, small_zip.size() - 1), "end record"},
        {"a comment after the end", small_zip + "x", "end record"},
        {"the central directory moved", with_bytes(END + 16, "\x8e"),
         "central directory elsewhere"},
        {"one member fewer counted", with_bytes(END + 8, std::string("\x02\x00\x02\x00", 4)),
         "more in its central directory"},
        {"one member more counted", with_bytes(END + 8, std::string("\x04\x00\x04\x00", 4)),
         "damaged central directory"},
        {"a stored byte changed", with_bytes(36, "T"), "\"a.txt\" fails its CRC-32"},
        {"a deflated byte changed", with_bytes(B_DATA + 3, "\xff"), "\"dir/b.xml\""},
        {"encrypted", with_bytes(CENTRAL + 8, "\x01"), "encrypted"},
        {"with a data descriptor", with_bytes(CENTRAL + 8, "\x08"), "data descriptor"},
        {"another method", with_bytes(B_CENTRAL + 10, "\x0c"), "other than deflate"},
        {"a zip64 size", with_bytes(B_CENTRAL + 24, "\xff\xff\xff\xff"), "needs zip64"},
        {"past the size limit", with_bytes(B_CENTRAL + 24, std::string("\x01\x00\x00\x41", 4)),
         "1 GiB"},
        {"a longer size in both headers",
         with_bytes(B_CENTRAL + 24, "\x65").replace(B_LOCAL + 22, 1, "\x65"),
         "\"dir/b.xml\" has damaged compressed data"},
        {"the headers disagreeing", with_bytes(B_LOCAL + 22, "\x65"), "differs from the central"},
        {"a member out of place", with_bytes(B_CENTRAL + 42, "\x30"), "does not follow"},
        {"a local header overwritten", with_bytes(B_LOCAL, "PK\x05\x06"), "damaged local header"},
        {"a name twice", twice, "\"x\" twice"},
    };
    for (const auto& c : cases) {
        try {
            read_zip_archive(c.archive);
            ADD_FAILURE() << c.what << ": read";
        } catch (const zip_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("the archive", 0), 0u) << e.what();
        }
    }
}

TEST(ZipArchive, RefusesEveryCutOfTheArchive)
{
    for (std::size_t size = 0; size < small_zip.size(); ++size)
        EXPECT_THROW(read_zip_archive(small_zip.substr(0, size)), zip_error) << size;
}

TEST(WorksheetNumbers, CellReferencesAreLettersThenTheRow)
{
    EXPECT_EQ(cell_reference(0, 0), "A1");
    EXPECT_EQ(cell_reference(1, 25), "Z2");
    EXPECT_EQ(cell_reference(9, 26), "AA10");
    EXPECT_EQ(cell_reference(0, 51), "AZ1");
    EXPECT_EQ(cell_reference(0, 52), "BA1");
    EXPECT_EQ(cell_reference(1048575, 16383), "XFD1048576");
}

// A sheet as the library lays it out: a text, two numbers, a text.
constexpr std::string_view sheet_xml =
    R"(<sheetData><row r="1" spans="1:3"><c r="A1" t="s"><v>0</v></c><c r="B1" s="2">)"
    R"(<v>0.3</v></c><c r="C1"><v>-1.234567890123457E+20</v></c></row>)"
    R"(<row r="2" spans="1:3"><c r="A2" s="1" t="s"><v>1</v></c></row></sheetData>)";

TEST(WorksheetNumbers, EachNumberCellGetsItsDoublesShortestText)
{
    const double sum = 0.1 + 0.2, large = -1.2345678901234567e20;
    const written_number numbers[] = {{0, 1, sum}, {0, 2, large}};
    EXPECT_EQ(worksheet_with_exact_numbers(sheet_xml, numbers),
              R"(<sheetData><row r="1" spans="1:3"><c r="A1" t="s"><v>0</v></c><c r="B1" s="2">)"
              R"(<v>0.30000000000000004</v></c><c r="C1"><v>-123456789012345667584</v></c></row>)"
              R"(<row r="2" spans="1:3"><c r="A2" s="1" t="s"><v>1</v></c></row></sheetData>)");
}

TEST(WorksheetNumbers, RefusesASheetWhoseNumbersAreNotThoseWritten)
{
    const double sum = 0.1 + 0.2, large = -1.2345678901234567e20;
    const struct {
        const char* what;
        std::vector<written_number> numbers;
        const char* message;
    } cases[] = {
        {"one fewer", {{0, 1, sum}}, "C1 holds a number none was written to"},
        {"one more",
         {{0, 1, sum}, {0, 2, large}, {1, 1, 1.0}},
         "written to B2 is not in the sheet"},
        {"another cell", {{0, 1, sum}, {0, 3, large}}, "C1 was found where D1"},
        {"another number", {{0, 1, 0.25}, {0, 2, large}}, "B1 holds 0.3, not 0.25"},
        {"off in its 15th digit", {{0, 1, 0.300000000000001}, {0, 2, large}}, "B1 holds 0.3,"},
        {"on a text", {{0, 0, 1.0}, {0, 1, sum}, {0, 2, large}}, "found where A1"},
    };
    for (const auto& c : cases) {
        try {
            worksheet_with_exact_numbers(sheet_xml, c.numbers);
            ADD_FAILURE() << c.what << ": rewritten";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

// Each number cell's reference and text in a sheet's XML.
std::vector<std::pair<std::string, std::string>> number_cells(const std::string& xml)
{
    static const std::regex cell(R"re(<c r="([A-Z]+[0-9]+)"(?: s="[0-9]+")?><v>([^<]*)</v>)re");
    std::vector<std::pair<std::string, std::string>> cells;
    for (std::sregex_iterator it(xml.begin(), xml.end(), cell), end; it != end; ++it)
        cells.emplace_back((*it)[1], (*it)[2]);
    return cells;
}

TEST(Workbook, EveryNumberCellReadsBackAsItsDoubleBitForBit)
{
    const double values[] = {0.1 + 0.2,
                             -1234.5678901234567,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min(),
                             -9.8765432109876543e-200,
                             1e22,
                             123456789012345678.0,
                             2.0 / 3.0,
                             -0.0,
                             129600.0};
    workbook_sheet first{"numbers", {{text_cell("label")}}};
    for (const double v : values)
        first.rows.push_back({text_cell("x"), number_cell(v, cell_style::amount)});
    workbook_sheet second{
        "second", {{number_cell(1.0 / 3.0, cell_style::percent), {}, number_cell(-2.0 / 7.0)}}};
    const std::vector<zip_member> members = read_zip_archive(workbook_bytes({first, second}));
    const auto part = [&](std::string_view name) {
        const auto m = std::find_if(members.begin(), members.end(),
                                    [&](const zip_member& z) { return z.name == name; });
        EXPECT_NE(m, members.end()) << name;
        return m == members.end() ? std::string() : m->content;
    };

    const auto cells = number_cells(part("xl/worksheets/sheet1.xml"));
    ASSERT_EQ(cells.size(), std::size(values));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].first, cell_reference(static_cast<std::uint32_t>(i + 1), 1));
        const double read = std::strtod(cells[i].second.c_str(), nullptr);
        // A negative zero is written as 0, as the JSON documents write it.
        const double expected = values[i] == 0.0 ? 0.0 : values[i];
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected))
            << cells[i].first << " " << cells[i].second;
    }
    EXPECT_EQ(number_cells(part("xl/worksheets/sheet2.xml")),
              (std::vector<std::pair<std::string, std::string>>{{"A1", "0.3333333333333333"},
                                                                {"C1", "-0.2857142857142857"}}));
}

}  // namespace
}  // namespace propsim_tools
