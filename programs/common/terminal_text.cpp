#include "terminal_text.h"

#include <array>
#include <cstdio>

#include "utf8_text.h"

namespace propsim_tools {
namespace {

std::string hex_escape(const char* format, unsigned value)
{
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), format, value);
    return buffer.data();
}

// Characters a terminal acts on, or that change how the text around them shows.
bool is_shown_escaped(char32_t c)
{
    return (c >= 0x80 && c <= 0x9F) ||                   // C1 controls
           c == 0x061C || c == 0x200E || c == 0x200F ||  // direction marks
           (c >= 0x202A && c <= 0x202E) ||               // embeddings and overrides
           (c >= 0x2066 && c <= 0x2069) ||               // isolates
           c == 0xFFFE || c == 0xFFFF;                   // noncharacters
}

}  // namespace

std::string terminal_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for_each_character(text, [&](std::optional<char32_t> character, std::string_view bytes) {
        if (!character) {
            out += hex_escape("\\x%02X", static_cast<unsigned char>(bytes[0]));
            return;
        }
        const char32_t c = *character;
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c < 0x20 || c == 0x7F) out += hex_escape("\\x%02X", static_cast<unsigned>(c));
        else if (is_shown_escaped(c)) out += hex_escape("\\u%04X", static_cast<unsigned>(c));
        else out += bytes;
    });
    return out;
}

}  // namespace propsim_tools
