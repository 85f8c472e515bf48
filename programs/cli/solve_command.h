// `propsim solve`: the value of one input of a scenario file at which a
// statistic of the outcome reaches a target.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "scenario_loading.h"

namespace propsim_tools {

struct solve_options {
    std::string scenario_file;
    std::string vary;                   // the input's path in the file: "loan.rate"
    std::string target;                 // STAT=VALUE: "P20=0.09", "mean=0"
    std::string measure;                // a name or number; empty: the file's own
    std::optional<std::uint32_t> seed;  // none: the clock
    bool json = false;                  // the document on standard output instead of the text
    unsigned threads = 0;               // 0: one per core
    warning_policy warnings;
};

// Prints the answer (or its JSON document) on `out` and messages on `err`.
// Returns the exit status: bad input (2) when the input cannot be solved for.
int solve_command(const solve_options& options, std::ostream& out, std::ostream& err);

}  // namespace propsim_tools
