#include "terminal_histogram.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace propsim_tools {

std::string histogram_line(std::span<const double> shares, bool unicode)
{
    static constexpr std::array<std::string_view, 8> blocks{"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
    static constexpr std::string_view ascii = ".:-=+*#@";
    double largest = 0.0;
    for (const double s : shares) largest = std::max(largest, s);

    std::string line;
    for (const double s : shares) {
        if (!(s > 0.0) || !(largest > 0.0)) {
            line += ' ';
            continue;
        }
        const auto level = std::clamp(static_cast<int>(std::ceil(s / largest * 8.0)) - 1, 0, 7);
        if (unicode) line += blocks[static_cast<std::size_t>(level)];
        else line += ascii[static_cast<std::size_t>(level)];
    }
    return line;
}

bool terminal_takes_utf8()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string v(value);
        std::transform(v.begin(), v.end(), v.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
    }
    return false;
}

}  // namespace propsim_tools
