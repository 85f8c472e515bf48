// zipstats_table_converter, run as the build runs it, on small CSV files:
// every bad table stops it with FILE:LINE: problem, a good one converts.
#include <sys/wait.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zipstats_test {
namespace {

namespace fs = std::filesystem;

const std::string HEADER =
    "zip_code,amount_1,share_2,amount_3,share_4,share_5,share_6,share_7,amount_8,share_9,"
    "share_10,share_11,ratio_12,ratio_13\n";
// Three rows of the documented table: full but for the ratios, empty, and
// one with a negative ratio.
const std::string ROW_601 =
    "601,9888,0.109,249,0.417,0.129,0.192,0.262,57200,0.014,0.838,0.282,,\n";
const std::string ROW_1244 = "1244,,,,,,,,,,,,,\n";
const std::string ROW_99950 = "99950,37708,0.152,246,0,0.409,0.318,0.273,,0,0.476,1,-0.0146,\n";

// A complete row with the field of one column (0 the key) replaced.
std::string row_with(int column, const std::string& field)
{
    std::vector<std::string> fields = {"601",   "9888",  "0.109",  "249",   "0.417",
                                       "0.129", "0.192", "0.262",  "57200", "0.014",
                                       "0.838", "0.282", "0.0403", "0.0082"};
    fields[column] = field;
    std::string line = fields[0];
    for (std::size_t i = 1; i < fields.size(); ++i) line += "," + fields[i];
    return line + "\n";
}

struct converter_run {
    int status;
    std::string errors;
};

fs::path fresh_directory(const std::string& name)
{
    fs::path dir = fs::path(::testing::TempDir()) / ("zipstats_converter_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string quoted(const fs::path& path)
{
    std::string out(1, '\'');
    out += path.string();
    out += '\'';
    return out;
}

converter_run run_converter(const fs::path& csv, const fs::path& output, const std::string& options)
{
    const fs::path errors = output.string() + ".errors";
    const std::string command = quoted(ZIPSTATS_CONVERTER_PATH) + " " + options + " " +
                                quoted(csv) + " " + quoted(output) + " 2>" + quoted(errors);
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(errors)};
}

// Converts `csv` and expects the conversion to stop with exactly
// "FILE:LINE: problem", a non-zero status and no output.
void expect_stopped(const std::string& name, const std::string& csv_text,
                    const std::string& options, int line, const std::string& problem)
{
    const fs::path dir = fresh_directory(name);
    const fs::path csv = dir / "table.csv";
    write_text(csv, csv_text);
    const converter_run run = run_converter(csv, dir / "table.cpp", options);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.errors, csv.string() + ":" + std::to_string(line) + ": " + problem + "\n");
    EXPECT_FALSE(fs::exists(dir / "table.cpp"));
}

struct bad_table {
    const char* name;
    std::string csv;
    std::string options;
    int line;
    std::string problem;
};

void PrintTo(const bad_table& t, std::ostream* out) { *out << t.name; }

class BadTable : public ::testing::TestWithParam<bad_table> {};

TEST_P(BadTable, StopsTheConversionNamingFileLineAndProblem)
{
    const bad_table& t = GetParam();
    expect_stopped(t.name, t.csv, t.options, t.line, t.problem);
}

const std::string EXPECTED_HEADER_PROBLEM =
    "expected the header zip_code,amount_1,share_2,amount_3,share_4,share_5,share_6,share_7,"
    "amount_8,share_9,share_10,share_11,ratio_12,ratio_13";

INSTANTIATE_TEST_SUITE_P(
    Converter, BadTable,
    ::testing::Values(
        bad_table{"EmptyFile", "", "", 1, EXPECTED_HEADER_PROBLEM},
        bad_table{"MisspeltHeader", "zip,amount_1\n" + ROW_601, "", 1, EXPECTED_HEADER_PROBLEM},
        bad_table{"HeaderOnly", HEADER, "", 1, "the table has no rows"},
        bad_table{"TooFewFields", HEADER + ROW_601 + "1012,50938\n", "", 3,
                  "expected 14 fields, found 2"},
        bad_table{"TooManyFields", HEADER + "601,1,2,3,4,5,6,7,8,9,10,11,12,13,14\n", "", 2,
                  "expected 14 fields, found 15"},
        bad_table{"BlankLine", HEADER + ROW_601 + "\n" + ROW_99950, "", 3, "empty line"},
        bad_table{"KeysDescending", HEADER + ROW_99950 + ROW_601, "", 3,
                  "zip_code 601 does not follow the previous key 99950 in ascending order"},
        bad_table{"KeyRepeated", HEADER + ROW_601 + ROW_601, "", 3,
                  "zip_code 601 does not follow the previous key 601 in ascending order"},
        bad_table{"OtherRowCount", HEADER + ROW_601 + ROW_99950, "--rows 3", 3,
                  "the table has 2 rows; the library is built for 3"}),
    [](const auto& info) { return std::string(info.param.name); });

// One bad field in the one row of a table.
struct bad_field {
    const char* name;
    int column;  // 0 the key, then the statistics in output order
    std::string field;
    std::string problem;
};

void PrintTo(const bad_field& f, std::ostream* out) { *out << f.name; }

class BadField : public ::testing::TestWithParam<bad_field> {};

TEST_P(BadField, StopsTheConversionNamingFileLineAndProblem)
{
    const bad_field& f = GetParam();
    expect_stopped(f.name, HEADER + row_with(f.column, f.field), "", 2, f.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Converter, BadField,
    ::testing::Values(
        bad_field{"Letters", 2, "abc", "share_2: 'abc' is not a number"},
        bad_field{"Exponent", 8, "5e4", "amount_8: '5e4' is not a number"},
        bad_field{"PlusSign", 12, "+0.04", "ratio_12: '+0.04' is not a number"},
        bad_field{"PointWithoutDigits", 4, ".4", "share_4: '.4' is not a number"},
        bad_field{"KeyZero", 0, "0", "zip_code 0 is outside 1 to 99999"},
        bad_field{"KeySixDigits", 0, "100000", "zip_code 100000 is outside 1 to 99999"},
        bad_field{"KeyNegative", 0, "-601", "zip_code '-601' is not a whole number"},
        bad_field{"KeyWithPoint", 0, "601.0", "zip_code '601.0' is not a whole number"},
        bad_field{"KeyEmpty", 0, "", "zip_code is empty"},
        bad_field{"PlacesInAWholeNumber", 1, "9888.5",
                  "amount_1: '9888.5' has 1 decimal places, at most 0 allowed"},
        bad_field{"FourPlacesInAShare", 11, "0.2821",
                  "share_11: '0.2821' has 4 decimal places, at most 3 allowed"},
        bad_field{"FivePlacesInARatio", 13, "0.00820",
                  "ratio_13: '0.00820' has 5 decimal places, at most 4 allowed"}),
    [](const auto& info) { return std::string(info.param.name); });

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

// The values of the generated row record that ends in "// key".
std::vector<std::string> generated_row(const std::string& source, int key)
{
    const std::string tail = "},  // " + std::to_string(key) + "\n";
    const std::size_t end = source.find(tail);
    if (end == std::string::npos) return {};
    const std::size_t begin = source.rfind('{', end) + 1;
    std::vector<std::string> values;
    std::istringstream fields(source.substr(begin, end - begin));
    for (std::string field; std::getline(fields, field, ',');) {
        values.push_back(field.substr(field.find_first_not_of(' ')));
    }
    return values;
}

TEST(GoodTable, ConvertsCarryingEveryDoubleExactly)
{
    const fs::path dir = fresh_directory("GoodTable");
    const fs::path csv = dir / "small.csv";
    // CRLF line ends and a key with leading zeros, as a spreadsheet may write them.
    std::string text = HEADER + "00" + ROW_601 + ROW_1244 + ROW_99950;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.insert(at, 1, '\r');
    }
    write_text(csv, text);
    const converter_run run = run_converter(csv, dir / "table.cpp", "--rows 3");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const std::string source = read_text(dir / "table.cpp");
    EXPECT_EQ(
        source.rfind("// Generated from small.csv by zipstats_table_converter; do not edit.\n", 0),
        0u);

    const std::vector<std::string> decimals_601 = {"9888",  "0.109", "249",   "0.417",
                                                   "0.129", "0.192", "0.262", "57200",
                                                   "0.014", "0.838", "0.282"};
    const std::vector<std::string> row_601 = generated_row(source, 601);
    ASSERT_EQ(row_601.size(), 13u) << source.substr(0, 2000);
    for (std::size_t s = 0; s < decimals_601.size(); ++s) {
        EXPECT_EQ(bits_of(std::strtod(row_601[s].c_str(), nullptr)),
                  bits_of(std::strtod(decimals_601[s].c_str(), nullptr)))
            << row_601[s] << " for " << decimals_601[s];
    }
    EXPECT_EQ(row_601[11], "NOT_AVAILABLE");
    EXPECT_EQ(generated_row(source, 1244), std::vector<std::string>(13, "NOT_AVAILABLE"));
    EXPECT_EQ(bits_of(std::strtod(generated_row(source, 99950).at(11).c_str(), nullptr)),
              bits_of(-0.0146));
}

TEST(GoodTable, ConvertsToTheSameTextWhereverItLies)
{
    const std::string table = HEADER + ROW_601 + ROW_99950;
    std::string sources[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path dir = fresh_directory("Reproducible" + std::to_string(i)) / "deeper";
        fs::create_directories(dir);
        write_text(dir / "areas.csv", table);
        ASSERT_EQ(run_converter(dir / "areas.csv", dir / "out.cpp", "").status, 0);
        sources[i] = read_text(dir / "out.cpp");
    }
    EXPECT_FALSE(sources[0].empty());
    EXPECT_EQ(sources[0], sources[1]);
}

}  // namespace
}  // namespace zipstats_test
