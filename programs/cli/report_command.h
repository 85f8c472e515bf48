// `propsim report`: one scenario file's run, pro forma and sensitivity as a
// single HTML document to send.
#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <optional>
#include <string>

#include "scenario_loading.h"

namespace propsim_tools {

struct report_options {
    std::string scenario_file;
    std::string output_path = "-";      // "-": standard output
    std::string measure;                // a name or number; empty: the file's own
    std::optional<std::uint32_t> seed;  // none: the clock
    warning_policy warnings;
};

// The report's date as "YYYY-MM-DD" in UTC: SOURCE_DATE_EPOCH's (seconds since
// 1970) where it holds a whole number, so that a report can be made again to
// the byte, else today's.
std::string report_date(const char* source_date_epoch, std::time_t now);

// Writes the report and messages on `err`. Returns the exit status.
int report_command(const report_options& options, std::ostream& out, std::ostream& err);

}  // namespace propsim_tools
