// Fresh records and moving a laid-out block.
#include "blockview/LayoutRecords.h"

#include <gtest/gtest.h>

#include "blockview/TableColumns.h"

namespace blockview {
namespace {

// Checks the default values of layout records, the vertical shift of a whole block layout, and the
// fitting of table columns to a width. The tests are independent and build their records by hand,
// without fonts or a renderer.
TEST(LayoutRecords, FreshValues) {
  const LayoutLine line;
  EXPECT_EQ(line.lineHeight, 20);
  EXPECT_EQ(line.ruleThickness, 1u);
  const LineAtom atom;
  EXPECT_EQ(atom.dropCapFace, -1);
  EXPECT_EQ(atom.fontHandle, 0u);
  EXPECT_TRUE(line.GlyphsOf(atom).empty());
}

TEST(LayoutRecords, OffsetVerticallyMovesEveryRectangle) {
  BlockLayout layout;
  layout.card = {1, 2, 3, 4};
  layout.chapterButton = {5, 6, 7, 8};
  layout.rows.resize(1);
  layout.rows[0].rectangle = {0, 10, 5, 20};
  layout.rows[0].rule = 1;
  layout.rows[0].ruleY = 15;
  layout.rows[0].atoms.resize(1);
  layout.rows[0].atoms[0].rectangle = {0, 10, 2, 20};
  layout.splitPoints.push_back({3, {0, 18, 9, 26}});
  // Copied before the real move, so the original can serve as the reference for a shift by 0.
  BlockLayout same = layout;
  same.OffsetVertically(0);
  EXPECT_EQ(same.card, layout.card);
  layout.OffsetVertically(7);
  EXPECT_EQ(layout.card, (Rect{1, 9, 3, 11}));
  EXPECT_EQ(layout.chapterButton, (Rect{5, 13, 7, 15}));
  EXPECT_EQ(layout.rows[0].rectangle, (Rect{0, 17, 5, 27}));
  EXPECT_EQ(layout.rows[0].ruleY, 22);
  EXPECT_EQ(layout.rows[0].atoms[0].rectangle, (Rect{0, 17, 2, 27}));
  EXPECT_EQ(layout.splitPoints[0].rectangle, (Rect{0, 25, 9, 33}));
}

TEST(TableColumns, WideColumnSharesWhatTheNarrowOneLeaves) {
  // The narrow column gets its 60 plus 14, and the wide one the remaining 300 - 74 = 226.
  EXPECT_EQ(FitTableColumns({500, 60}, {80, 60}, 300), (std::vector<int32_t>{226, 74}));
  // Never below its longest word (capped at half the width) or 28.
  EXPECT_EQ(FitTableColumns({500, 270}, {200, 260}, 300), (std::vector<int32_t>{193, 150}));
  // A table narrower than the column keeps its natural widths.
  EXPECT_EQ(FitTableColumns({50, 0}, {50, 0}, 300), (std::vector<int32_t>{64, 28}));
}

}  // namespace
}  // namespace blockview
