// A histogram small enough for one line of a terminal: one character per bin,
// its height proportional to the bin's share.
#pragma once

#include <span>
#include <string>

namespace propsim_tools {

// Bars from "▁" to "█" (or ".:-=+*#@" without `unicode`); an empty bin is a
// space, and a bin with any trials shows at least the lowest bar.
std::string histogram_line(std::span<const double> shares, bool unicode);

// True when the environment's locale says UTF-8 (LC_ALL, LC_CTYPE, LANG).
bool terminal_takes_utf8();

}  // namespace propsim_tools
