/*
 * Suggests the nearest known name for a mistyped option. Each candidate close enough in length is
 * measured by edit distance, and the first strictly nearest one within that candidate's allowance
 * is kept.
 */
#include "DidYouMean.h"

#include <algorithm>

namespace {

constexpr std::size_t kMaxEdits = 2;

// Optimal string alignment distance: insertions, deletions, substitutions and
// swaps of neighbours, each one edit.
std::size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // Deletion, insertion or substitution; the next lines add a swap of two neighbours as
            // one edit, so "--jsno" is one edit from "--json", not two.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::size_t AllowedEdits(const std::string& candidate)
{
    // Letters after the leading dashes: "--json" has 4 and allows 2 edits, while "-o" has 1 and 1
    // / 2 allows none.
    const std::size_t letters = candidate.size() - std::min(candidate.find_first_not_of('-'), candidate.size());
    return std::min(kMaxEdits, letters / 2);
}

} // namespace

std::string DidYouMean(const std::string& typed, const std::vector<std::string>& candidates)
{
    const std::string* nearest = nullptr;
    // Starts above the largest allowance, so any distance that passes the test below replaces it.
    std::size_t nearestDistance = kMaxEdits + 1;
    for (const std::string& candidate : candidates) {
        const std::size_t longer = std::max(typed.size(), candidate.size());
        if (longer - std::min(typed.size(), candidate.size()) > kMaxEdits)
            continue; // too far apart in length alone; a long argument costs nothing
        const std::size_t distance = EditDistance(typed, candidate);
        // Distance 0 is the typed name itself, not a typo; the strict < keeps the earlier of two
        // equally near candidates.
        if (distance > 0 && distance <= AllowedEdits(candidate) && distance < nearestDistance) {
            nearest = &candidate;
            nearestDistance = distance;
        }
    }
    return nearest ? "; did you mean \"" + *nearest + "\"?" : std::string();
}
