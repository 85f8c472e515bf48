// Text from a request (a path, a header, a message quoting a file) made safe
// to put in a JSON string: JSON holds valid UTF-8 only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace propsim_tools {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// when it does not start with one (an overlong form, a surrogate, a code
// point past U+10FFFF, a stray or missing continuation byte).
std::size_t utf8_sequence_length(std::string_view text);

bool is_valid_utf8(std::string_view text);

// `text` with every byte that is not part of a well-formed sequence written
// as \xHH ("x\xFF" for the bytes 'x', 0xFF); valid text is unchanged.
std::string with_invalid_utf8_escaped(std::string_view text);

}  // namespace propsim_tools
