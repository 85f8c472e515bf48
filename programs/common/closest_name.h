// Suggesting the known name a mistyped one was meant to be.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace propsim_tools {

// The fewest single-character insertions, deletions, substitutions and
// exchanges of two neighbouring characters that turn one word into the other.
int edit_distance(std::string_view a, std::string_view b);

// The candidate nearest to `word` by edit distance (the first of equals), or
// an empty view when there are no candidates. Only the first 256 characters
// of a longer word are compared.
std::string_view closest_name(std::string_view word, std::span<const std::string_view> candidates);

// The candidate nearest to `word` when it is near enough to be what was
// meant: at most a third of the word's characters differ (at least one), or
// it begins with the same word of three letters or more. Nothing for a word
// longer than 256 characters.
std::optional<std::string_view> close_name(std::string_view word,
                                           std::span<const std::string_view> candidates);

}  // namespace propsim_tools
