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
  // The space kept after each word: its least width to the nearest pixel,
  // less the pixel rounding up added where the line is short of room. The
  // words rounded where they were composed keep at least the whole pixels
  // of each least space, so giving those back always makes the room.
  std::vector<int32_t> gaps(n - 1);
  std::vector<size_t> roundedUp;
  int64_t over = int64_t(rounded(0)) - rounded(n - 1);
  for (size_t i = 0; i + 1 < n; ++i) {
    gaps[i] = int32_t(std::lround(words[i].minGapAfter));
    if (gaps[i] > std::floor(words[i].minGapAfter)) roundedUp.push_back(i);
    over += words[i].width + gaps[i];
  }
  const size_t giving = size_t(std::clamp<int64_t>(over, 0, int64_t(roundedUp.size())));
  for (size_t k = 0; k < giving; ++k) --gaps[roundedUp[k * roundedUp.size() / giving]];
  const auto after = [&](int32_t start, size_t i) { return start + words[i].width + gaps[i]; };
  // The last word's place: its own, or further right when the spaces before
  // it still need more room.
  int32_t last = rounded(0);
  for (size_t i = 1; i < n; ++i) last = after(last, i - 1);
  last = std::max(last, rounded(n - 1));
  // The greatest start of each word that leaves the words after it their
  // spaces before the last one's place.
  std::vector<int32_t> highest(n);
  highest[n - 1] = last;
  for (size_t i = n - 1; i-- > 0;) highest[i] = highest[i + 1] - words[i].width - gaps[i];
  starts[0] = rounded(0);
  for (size_t i = 1; i < n; ++i) starts[i] = std::max(after(starts[i - 1], i - 1), std::min(rounded(i), highest[i]));
  return starts;
}

}  // namespace blockview
