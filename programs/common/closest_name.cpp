#include "closest_name.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace propsim_tools {

int edit_distance(std::string_view a, std::string_view b)
{
    // The table a row at a time, keeping the row before the last for the
    // exchange of two neighbours.
    std::vector<int> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    std::iota(last.begin(), last.end(), 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int substitution = last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        std::swap(before, last);
        std::swap(last, row);
    }
    return last[b.size()];
}

namespace {

// A name is compared by its first this many characters: the table of edit
// distances grows with the product of the two lengths, and a key a megabyte
// long would otherwise cost a second of CPU for each name it is compared with.
constexpr std::size_t longest_compared_word = 256;

}  // namespace

std::string_view closest_name(std::string_view word, std::span<const std::string_view> candidates)
{
    word = word.substr(0, longest_compared_word);
    std::string_view best;
    int best_distance = 0;
    for (const std::string_view candidate : candidates) {
        const int distance = edit_distance(word, candidate);
        if (best.empty() || distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

namespace {

// The first word of a name: up to its first '_' (or '-' past the leading
// dashes of an option).
std::string_view first_word(std::string_view name)
{
    const std::size_t start = name.find_first_not_of('-');
    if (start == std::string_view::npos) return {};
    return name.substr(0, name.find_first_of("_-", start));
}

}  // namespace

std::optional<std::string_view> close_name(std::string_view word,
                                           std::span<const std::string_view> candidates)
{
    // A word that long is no mistyped name.
    if (word.size() > longest_compared_word) return std::nullopt;
    const std::string_view best = closest_name(word, candidates);
    if (best.empty()) return std::nullopt;
    const int allowed = std::max<int>(1, static_cast<int>(word.size()) / 3);
    if (edit_distance(word, best) <= allowed) return best;
    // Or the nearest of those that begin with the same word ("holding_period"
    // for "holding_years", "irr" for "irr_after_tax").
    const std::string_view lead = first_word(word);
    if (lead.find_first_not_of('-') == std::string_view::npos ||
        lead.size() - lead.find_first_not_of('-') < 3)
        return std::nullopt;
    std::vector<std::string_view> same_start;
    for (const std::string_view c : candidates)
        if (first_word(c) == lead) same_start.push_back(c);
    const std::string_view nearest = closest_name(word, same_start);
    if (nearest.empty()) return std::nullopt;
    return nearest;
}

}  // namespace propsim_tools
