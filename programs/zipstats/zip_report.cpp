#include "zip_report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "number_format.h"
#include "text_table.h"
#include "zipstats.h"

namespace propsim_tools {

std::variant<zip_code, std::string> parse_zip_code(std::string_view text)
{
    const bool digits_only =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (text.empty() || text.size() > 5 || !digits_only)
        return "'" + std::string(text) + "' is not a ZIP code: a ZIP code is 1 to 5 digits";
    int number = 0;
    for (const char c : text) number = number * 10 + (c - '0');
    std::array<char, 8> padded{};
    std::snprintf(padded.data(), padded.size(), "%05d", number);
    return zip_code{number, padded.data()};
}

bool zip_statistics::in_table() const
{
    return std::any_of(values.begin(), values.end(),
                       [](const std::optional<double>& v) { return v.has_value(); });
}

zip_statistics look_up_zip(const zip_code& code)
{
    std::array<double, zip_output_names.size()> v{};
    double reserved = 0.0;
#define PROPSIM_TOOLS_ZIP_OUTPUT_(number, ...) &v[number - 1],
    census_lookup(code.number, ZIPSTATS_STATISTICS(PROPSIM_TOOLS_ZIP_OUTPUT_) & reserved);
#undef PROPSIM_TOOLS_ZIP_OUTPUT_
    zip_statistics out{code, {}};
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != ZIPSTATS_NOT_AVAILABLE) out.values[i] = v[i];
    return out;
}

std::string zip_text_report(std::span<const zip_statistics> codes)
{
    std::string out;
    for (const zip_statistics& z : codes) {
        if (!z.in_table()) {
            out += z.code.text + "  not in table\n";
            continue;
        }
        std::vector<table_row> rows;
        for (std::size_t i = 0; i < zip_output_names.size(); ++i)
            rows.push_back({std::string(zip_output_names[i]),
                            z.values[i] ? exact_number(*z.values[i]) : "n/a"});
        out += z.code.text + "\n" + render_table(rows, "  ");
    }
    return out;
}

std::string zip_json_report(std::span<const zip_statistics> codes)
{
    // Each object's members in the order of the output: code, in_table, 1 to 13.
    using ordered = nlohmann::ordered_json;
    ordered out = ordered::array();
    for (const zip_statistics& z : codes) {
        ordered row{{"zip_code", z.code.text}, {"in_table", z.in_table()}};
        for (std::size_t i = 0; i < zip_output_names.size(); ++i)
            row[std::string(zip_output_names[i])] = z.values[i] ? ordered(*z.values[i]) : ordered();
        out.push_back(row);
    }
    return out.dump(2) + "\n";
}

std::string zip_csv_report(std::span<const zip_statistics> codes)
{
    std::string out = "zip_code,in_table";
    for (const std::string_view name : zip_output_names) out += "," + std::string(name);
    out += "\n";
    for (const zip_statistics& z : codes) {
        out += z.code.text + (z.in_table() ? ",true" : ",false");
        for (const std::optional<double>& v : z.values) out += "," + (v ? exact_number(*v) : "");
        out += "\n";
    }
    return out;
}

}  // namespace propsim_tools
