// A scenario file read from disk and checked for plausibility, or the message
// that says why it cannot be read.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "plausibility.h"
#include "scenario_file.h"

namespace propsim_tools {

struct checked_scenario {
    scenario_input scenario;
    std::vector<plausibility_warning> warnings;
};

// The message is "FILE: MESSAGE" or "FILE:LINE:COLUMN: MESSAGE", without the
// program's name.
using scenario_load_result = std::variant<checked_scenario, std::string>;

// With `document`, the file's parsed JSON is left there when it is read
// without error.
scenario_load_result load_scenario_file(const std::string& file,
                                        nlohmann::json* document = nullptr);

// What becomes of the plausibility warnings: errors that refuse the file
// (strict), or nothing shown (quiet), or each shown on standard error.
struct warning_policy {
    bool strict = false;
    bool quiet = false;
};

// Shows the warnings of `file` on `err` as the policy says ("propsim: FILE:
// warning: FIELD: MESSAGE", without "warning: " when strict). False when
// they refuse the file.
bool report_warnings(const std::string& file, const std::vector<plausibility_warning>& warnings,
                     const warning_policy& policy, std::ostream& err);

// The scenario, or nothing when it cannot be read or its warnings refuse it,
// after saying why on `err`. With `document`, the file's parsed JSON is left
// there when it is read.
std::optional<scenario_input> load_scenario_reporting(const std::string& file,
                                                      const warning_policy& policy,
                                                      std::ostream& err,
                                                      nlohmann::json* document = nullptr);

}  // namespace propsim_tools
