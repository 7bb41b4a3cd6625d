#pragma once

#include <string>
#include <vector>

// "; did you mean "X"?" when a candidate is one or two edits (a letter added,
// dropped, changed, or two neighbours swapped) from what was typed, the nearest
// first; empty when none is that near. A short candidate allows fewer edits,
// at most half its letters besides leading dashes: "-x" does not suggest "-o".
std::string DidYouMean(const std::string& typed, const std::vector<std::string>& candidates);
