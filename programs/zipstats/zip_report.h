// Looking up ZIP codes in libzipstats and reporting the thirteen statistics
// by name, as text, JSON or CSV.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "zipstats.h"

namespace propsim_tools {

#define PROPSIM_TOOLS_ZIP_NAME_(number, name, ...) std::string_view{#name},
inline constexpr std::array zip_output_names{ZIPSTATS_STATISTICS(PROPSIM_TOOLS_ZIP_NAME_)};
#undef PROPSIM_TOOLS_ZIP_NAME_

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
