#include "utf8_text.h"

namespace propsim_tools {

utf8_step utf8_character_at(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t character = 0, lowest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, character = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, character = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, character = lead & 0x07, lowest = 0x10000;
    } else {
        return {std::nullopt, 1};
    }
    if (at + length > text.size()) return {std::nullopt, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {std::nullopt, 1};
        character = (character << 6) | (byte(at + i) & 0x3F);
    }
    if (character < lowest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        return {std::nullopt, 1};
    return {character, length};
}

bool is_valid_utf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const utf8_step step = utf8_character_at(text, at);
        if (!step.character) return false;
        at += step.length;
    }
    return true;
}

std::string with_invalid_utf8_escaped(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for_each_character(text, [&](std::optional<char32_t> character, std::string_view bytes) {
        if (character) {
            out += bytes;
            return;
        }
        const auto c = static_cast<unsigned char>(bytes.front());
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    });
    return out;
}

}  // namespace propsim_tools
