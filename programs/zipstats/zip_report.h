// Looking up ZIP codes in libzipstats and reporting the thirteen statistics
// by name, as text, JSON or CSV.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace propsim_tools {

inline constexpr std::array<std::string_view, 13> zip_output_names{
    "amount_1", "share_2", "amount_3", "share_4",  "share_5",  "share_6", "share_7",
    "amount_8", "share_9", "share_10", "share_11", "ratio_12", "ratio_13"};

struct zip_code {
    int number;        // as census_lookup takes it: 601
    std::string text;  // five digits: "00601"
};

// A ZIP code from 1 to 5 decimal digits, leading zeros allowed, or why not.
std::variant<zip_code, std::string> parse_zip_code(std::string_view text);

struct zip_statistics {
    zip_code code;
    std::array<std::optional<double>, zip_output_names.size()> values;  // none: not available

    // False when every statistic is missing: the code is not in the table (or
    // its row holds nothing, which the library does not tell apart).
    bool in_table() const;
};

zip_statistics look_up_zip(const zip_code& code);

// Per code its five digits, then a line per statistic ("n/a" when missing),
// or "not in table".
std::string zip_text_report(std::span<const zip_statistics> codes);

// An array of {"zip_code", "in_table", "amount_1", ...}, null when missing.
std::string zip_json_report(std::span<const zip_statistics> codes);

// A header, then a row per code: zip_code,in_table,amount_1,...; empty when missing.
std::string zip_csv_report(std::span<const zip_statistics> codes);

}  // namespace propsim_tools
