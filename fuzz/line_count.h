// The number of lines of a text, counting a last line without a newline.
#pragma once

#include <cstddef>
#include <string_view>

namespace fuzz {

inline std::size_t line_count(std::string_view text)
{
    std::size_t lines = 1;
    for (char c : text)
        if (c == '\n') ++lines;
    return lines;
}

}  // namespace fuzz
