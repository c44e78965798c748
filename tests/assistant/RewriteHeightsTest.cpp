// The rewrite layout's heights on a low pane: the gaps narrow and the
// editors give way before the prompt row with Run, and nothing asks for more
// than the room.
#include "assistant/RewriteHeights.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

TEST(RewriteHeightsTest, GapsAndEditorsGiveWayBeforeThePromptRow) {
  struct Case {
    const char* name;
    int space, proseWanted, promptWanted;
    RewriteHeights expected;  // gap, prose, prompt row, editor minimum
  };
  // Ten gaps of 10 (at least 4); editors keep 120 when they can, the prompt row 72.
  const Case cases[] = {
      {"roomy", 700, 220, 82, {10, 220, 82, 120}},
      {"the prose editor gives way first", 500, 220, 82, {10, 198, 82, 120}},
      {"then the prompt row's extra", 412, 220, 82, {10, 120, 72, 120}},
      {"then the gaps", 372, 220, 82, {6, 120, 72, 120}},
      {"then both editors alike", 272, 220, 82, {4, 80, 72, 80}},
      {"a tall prompt row shrinks to fit", 500, 120, 300, {10, 120, 160, 120}},
      {"no room for editors", 80, 220, 82, {4, 0, 72, 0}},
  };
  for (const Case& c : cases) {
    RewriteHeightRequest request;
    request.space = c.space;
    request.gapCount = 10;
    request.gap = 10;
    request.minGap = 4;
    request.proseWanted = c.proseWanted;
    request.promptWanted = c.promptWanted;
    request.editorMin = 120;
    request.promptMin = 72;
    const RewriteHeights got = FitRewriteHeights(request);
    EXPECT_EQ(got.gap, c.expected.gap) << c.name;
    EXPECT_EQ(got.prose, c.expected.prose) << c.name;
    EXPECT_EQ(got.promptRow, c.expected.promptRow) << c.name;
    EXPECT_EQ(got.editorMin, c.expected.editorMin) << c.name;
    EXPECT_GE(got.promptRow, 72) << c.name;
    if (c.space >= 112) {
      EXPECT_LE(10 * got.gap + got.prose + got.promptRow + got.editorMin, c.space) << c.name;
    }
  }
}

}  // namespace
}  // namespace assistant
