// The longest common subsequence of two sequences under an equality test,
// shared by the word diff and the sentence alignment of the merge engine.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace text {

// One pair of equal elements, as indexes into the two sequences.
struct LcsMatch {
  size_t first = 0;
  size_t second = 0;
};

// The matched pairs in order, traced from the start; where both ways keep
// the subsequence equally long, the first sequence advances. `equal(i, j)`
// compares element i of the first sequence with element j of the second.
// Builds an (n + 1) x (m + 1) table of 32-bit counts: callers bound n x m.
template <class Equal>
std::vector<LcsMatch> LongestCommonSubsequence(size_t n, size_t m, Equal equal) {
  std::vector<LcsMatch> matches;
  if (n == 0 || m == 0) return matches;
  const size_t width = m + 1;
  std::vector<uint32_t> table((n + 1) * width, 0);
  for (size_t i = n; i-- > 0;) {
    uint32_t* row = &table[i * width];
    const uint32_t* below = row + width;
    for (size_t j = m; j-- > 0;) row[j] = equal(i, j) ? below[j + 1] + 1 : std::max(below[j], row[j + 1]);
  }
  for (size_t i = 0, j = 0; i < n && j < m;) {
    if (equal(i, j)) {
      matches.push_back({i, j});
      ++i;
      ++j;
    } else if (table[(i + 1) * width + j] < table[i * width + j + 1]) {
      ++j;
    } else {
      ++i;
    }
  }
  return matches;
}

}  // namespace text
