#include "area_table_csv.h"

#include <charconv>
#include <string>
#include <system_error>

namespace zipstats_tools {
namespace {

std::string expected_header()
{
    std::string header;
    for (const table_column& column : TABLE_COLUMNS) {
        if (!header.empty()) header += ',';
        header += column.name;
    }
    return header;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text)
{
    if (text.empty()) return false;
    for (char c : text) {
        if (!is_digit(c)) return false;
    }
    return true;
}

std::string quoted(std::string_view text)
{
    std::string out(1, '\'');
    out += text;
    out += '\'';
    return out;
}

// Splits `line` at commas; a line with too many fields yields one more field
// than a table has, which is enough to report it.
std::vector<std::string_view> split_fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    while (fields.size() <= TABLE_COLUMNS.size()) {
        const std::size_t comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
    return fields;
}

std::size_t count_fields(std::string_view line)
{
    std::size_t commas = 0;
    for (char c : line) commas += c == ',';
    return commas + 1;
}

// The key of a row, or the problem with its field.
std::variant<int, std::string> parse_key(std::string_view field)
{
    const std::string_view name = TABLE_COLUMNS[0].name;
    if (field.empty()) return std::string(name) + " is empty";
    if (!all_digits(field))
        return std::string(name) + " " + quoted(field) + " is not a whole number";
    int key = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), key);
    if (error != std::errc() || end != field.data() + field.size() || key < LOWEST_KEY ||
        key > HIGHEST_KEY) {
        return std::string(name) + " " + std::string(field) + " is outside " +
               std::to_string(LOWEST_KEY) + " to " + std::to_string(HIGHEST_KEY);
    }
    return key;
}

// A statistic: empty for a missing value, else the double nearest to the
// decimal text, or the problem with the field.
std::variant<std::optional<double>, std::string> parse_statistic(std::string_view field,
                                                                 const table_column& column)
{
    if (field.empty()) return std::optional<double>();
    const std::string_view unsigned_part = field.front() == '-' ? field.substr(1) : field;
    const std::size_t point = unsigned_part.find('.');
    const std::string_view whole = unsigned_part.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : unsigned_part.substr(point + 1);
    if (!all_digits(whole) || (point != std::string_view::npos && !all_digits(fraction))) {
        return std::string(column.name) + ": " + quoted(field) + " is not a number";
    }
    if (fraction.size() > static_cast<std::size_t>(column.max_decimal_places)) {
        return std::string(column.name) + ": " + quoted(field) + " has " +
               std::to_string(fraction.size()) + " decimal places, at most " +
               std::to_string(column.max_decimal_places) + " allowed";
    }
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != field.data() + field.size()) {
        return std::string(column.name) + ": " + quoted(field) + " is out of range";
    }
    return std::optional<double>(value);
}

// One data line, or the problem with it; `previous_key` is 0 before the first.
std::variant<area_row, std::string> parse_row(std::string_view line, int previous_key)
{
    if (line.empty()) return std::string("empty line");
    const std::vector<std::string_view> fields = split_fields(line);
    if (fields.size() != TABLE_COLUMNS.size()) {
        return "expected " + std::to_string(TABLE_COLUMNS.size()) + " fields, found " +
               std::to_string(count_fields(line));
    }
    area_row row{};
    auto key = parse_key(fields[0]);
    if (auto* problem = std::get_if<std::string>(&key)) return *problem;
    row.zip_code = std::get<int>(key);
    if (row.zip_code <= previous_key) {
        return std::string(TABLE_COLUMNS[0].name) + " " + std::to_string(row.zip_code) +
               " does not follow the previous key " + std::to_string(previous_key) +
               " in ascending order";
    }
    for (int s = 0; s < STATISTIC_COUNT; ++s) {
        auto value = parse_statistic(fields[s + 1], TABLE_COLUMNS[s + 1]);
        if (auto* problem = std::get_if<std::string>(&value)) return *problem;
        row.statistics[s] = std::get<std::optional<double>>(value);
    }
    return row;
}

// Takes the next line off `text`, without its line break.
std::string_view next_line(std::string_view& text)
{
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Writes `value` as a C++ hexadecimal floating literal, which carries every bit.
void append_hex_double(std::string& out, double value)
{
    char digits[64];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::hex);
    (void)error;  // 64 characters hold any double
    std::string_view text(digits, static_cast<std::size_t>(end - digits));
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    out += "0x";
    out += text;
}

}  // namespace

parse_result parse_area_table(std::string_view csv_text, std::optional<std::size_t> required_rows)
{
    std::size_t line_number = 1;
    if (next_line(csv_text) != expected_header()) {
        return table_error{line_number, "expected the header " + expected_header()};
    }
    std::vector<area_row> rows;
    while (!csv_text.empty()) {
        ++line_number;
        auto row = parse_row(next_line(csv_text), rows.empty() ? 0 : rows.back().zip_code);
        if (auto* problem = std::get_if<std::string>(&row))
            return table_error{line_number, *problem};
        rows.push_back(std::get<area_row>(row));
    }
    if (rows.empty()) return table_error{line_number, "the table has no rows"};
    if (rows.size() > MAX_ROWS) {
        return table_error{line_number, "the table has " + std::to_string(rows.size()) +
                                            " rows; at most " + std::to_string(MAX_ROWS) +
                                            " fit the library's index"};
    }
    if (required_rows && rows.size() != *required_rows) {
        return table_error{line_number, "the table has " + std::to_string(rows.size()) +
                                            " rows; the library is built for " +
                                            std::to_string(*required_rows)};
    }
    return rows;
}

std::string area_table_source(const std::vector<area_row>& rows, std::string_view csv_name)
{
    constexpr std::size_t no_row = MAX_ROWS + 1;
    std::vector<std::size_t> row_of_code(HIGHEST_KEY + 1, no_row);
    for (std::size_t i = 0; i < rows.size(); ++i) row_of_code[rows[i].zip_code] = i;

    std::string out;
    out += "// Generated from " + std::string(csv_name) +
           " by zipstats_table_converter; do not edit.\n"
           "#include \"area_table.h\"\n\n"
           "namespace zipstats {\n\n";
    out += "const row_number area_row_of_code[" + std::to_string(row_of_code.size()) + "] = {\n";
    for (std::size_t code = 0; code < row_of_code.size(); ++code) {
        out += row_of_code[code] == no_row ? "NO_ROW" : std::to_string(row_of_code[code]);
        out += (code + 1) % 16 == 0 || code + 1 == row_of_code.size() ? ",\n" : ", ";
    }
    out += "};\n\n";
    out += "const double area_statistics[" + std::to_string(rows.size()) + "][" +
           std::to_string(STATISTIC_COUNT) + "] = {\n";
    for (const area_row& row : rows) {
        out += '{';
        for (int s = 0; s < STATISTIC_COUNT; ++s) {
            if (s > 0) out += ", ";
            const std::optional<double>& value = row.statistics[s];
            if (value) {
                append_hex_double(out, *value);
            } else {
                out += "NOT_AVAILABLE";
            }
        }
        out += "},  // " + std::to_string(row.zip_code) + "\n";
    }
    out += "};\n\n}  // namespace zipstats\n";
    return out;
}

}  // namespace zipstats_tools
