// Bytes compressed in one go by zlib's deflate: a zip archive's members and
// the server's gzip answers. Its own small target (programs_deflate), so
// that only what compresses links zlib.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace propsim_tools {

// The stream's wrapper: none (a zip member's data) or gzip's.
enum class deflate_wrapper { none, gzip };

// zlib's levels: its fastest, and its default balance of size and speed.
inline constexpr int DEFLATE_FASTEST = 1;
inline constexpr int DEFLATE_DEFAULT = -1;

// The bytes deflated at `level` with the wrapper; nothing when zlib cannot
// start or finish (for want of memory).
std::optional<std::string> deflated(std::string_view bytes, deflate_wrapper wrapper, int level);

}  // namespace propsim_tools
