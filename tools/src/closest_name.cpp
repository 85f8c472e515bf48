#include "closest_name.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace propsim_tools {

int edit_distance(std::string_view a, std::string_view b)
{
    // One row of the dynamic-programming table at a time.
    std::vector<int> row(b.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int substitution = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, substitution});
        }
    }
    return row[b.size()];
}

std::string_view closest_name(std::string_view word, std::span<const std::string_view> candidates)
{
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

}  // namespace propsim_tools
