// Whole-pixel word starts that keep the typesetter's least spaces.
#include "blockview/WordSnapping.h"

#include <algorithm>
#include <cmath>

namespace blockview {

std::vector<int32_t> SnapWordStarts(const std::vector<SnapWord>& words) {
  const size_t n = words.size();
  std::vector<int32_t> starts(n);
  if (n == 0) return starts;
  const auto rounded = [&words](size_t i) { return int32_t(std::lround(words[i].start)); };
  const auto after = [&words](int32_t start, size_t i) { return start + words[i].width + words[i].minGapAfter; };
  // The last word's place: its own, or further right when the least spaces
  // before it need more room.
  int32_t last = rounded(0);
  for (size_t i = 1; i < n; ++i) last = after(last, i - 1);
  last = std::max(last, rounded(n - 1));
  // The greatest start of each word that leaves the words after it their
  // least spaces before the last one's place.
  std::vector<int32_t> highest(n);
  highest[n - 1] = last;
  for (size_t i = n - 1; i-- > 0;) highest[i] = highest[i + 1] - words[i].width - words[i].minGapAfter;
  starts[0] = rounded(0);
  for (size_t i = 1; i < n; ++i) starts[i] = std::max(after(starts[i - 1], i - 1), std::min(rounded(i), highest[i]));
  return starts;
}

}  // namespace blockview
