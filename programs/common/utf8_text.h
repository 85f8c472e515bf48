// Walking UTF-8 text that may not be UTF-8 at all (a file's name, a string
// from a file), so that whoever shows it decides what to make of each
// character and of each byte that is not part of one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace propsim_tools {

struct utf8_step {
    std::optional<char32_t> character;  // none: text[at] starts no well-formed character
    std::size_t length;                 // bytes taken: the character's, or the one bad byte
};

// The character at `at` in `text` (at < text.size()). Well-formed means as
// RFC 3629 has it: the shortest form, no surrogate (U+D800 to U+DFFF), at
// most U+10FFFF.
utf8_step utf8_character_at(std::string_view text, std::size_t at);

// Calls visit(character, bytes) for each well-formed character of `text`,
// and visit(std::nullopt, byte) for each byte that is not part of one.
template <class Visit>
void for_each_character(std::string_view text, Visit&& visit)
{
    for (std::size_t at = 0; at < text.size();) {
        const utf8_step step = utf8_character_at(text, at);
        visit(step.character, text.substr(at, step.length));
        at += step.length;
    }
}

bool is_valid_utf8(std::string_view text);

// `text` with every byte that is not part of a well-formed character written
// as \xHH ("x\xFF" for the bytes 'x', 0xFF), for a JSON string, which holds
// valid UTF-8 only; valid text is unchanged.
std::string with_invalid_utf8_escaped(std::string_view text);

}  // namespace propsim_tools
