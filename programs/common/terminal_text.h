// Text from a file or a command line shown on a terminal: whatever it holds,
// it cannot move the cursor, change colours, ring the bell or reorder what
// follows.
#pragma once

#include <string>
#include <string_view>

namespace propsim_tools {

// `text` with every control character shown escaped: \n, \t and \r, \xHH for
// the other C0 controls, DEL and each byte that is not part of well-formed
// UTF-8 (a lone surrogate's included), \uHHHH for the C1 controls, the
// marks and overrides of text direction and the noncharacters U+FFFE and
// U+FFFF. Anything else is kept as it is.
std::string terminal_text(std::string_view text);

}  // namespace propsim_tools
