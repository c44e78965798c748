// The rewrite layout's heights on a low pane.
#include "assistant/RewriteHeights.h"

#include <algorithm>

namespace assistant {

RewriteHeights FitRewriteHeights(const RewriteHeightRequest& r) {
  RewriteHeights heights;
  const int wanted = r.promptMin + 2 * r.editorMin;  // the least the three keep in a roomy pane
  heights.gap = r.gap;
  if (r.gapCount > 0 && r.space - r.gapCount * r.gap < wanted)
    heights.gap = std::clamp((r.space - wanted) / r.gapCount, r.minGap, r.gap);
  const int room = r.space - r.gapCount * heights.gap;
  heights.editorMin = r.editorMin;
  heights.promptRow = std::max(r.promptMin, std::min(r.promptWanted, room - 2 * r.editorMin));
  const int editors = room - heights.promptRow;  // the prose editor's and the result editor's
  if (editors >= 2 * r.editorMin) {
    heights.prose = std::clamp(r.proseWanted, r.editorMin, editors - r.editorMin);
  } else {
    heights.editorMin = std::max(0, editors / 2);
    heights.prose = heights.editorMin;
  }
  return heights;
}

}  // namespace assistant
