// The table size popup's cells, label and placement.
#include "assistant/TableSizeGrid.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

// Pointer positions are turned into a column and row counted from one, with an empty hit meaning
// no cell, and the popup's rectangle is kept inside the work area. Both start from metrics scaled
// for the screen's dpi, so tests build positions from margin and pitch.
TEST(TableSizeGridTest, CellsUnderThePointer) {
  const TableGridMetrics m = ScaledTableGridMetrics(96);
  EXPECT_EQ(m.Width(), 181);
  EXPECT_EQ(m.Height(), 201);
  const int pitch = m.cell + m.gap;
  EXPECT_EQ(HitTableGrid(m, m.margin, m.margin), (TableGridHit{1, 1}));
  EXPECT_EQ(HitTableGrid(m, m.margin + 7 * pitch + 1, m.margin + 7 * pitch + 1), (TableGridHit{8, 8}));
  EXPECT_EQ(HitTableGrid(m, m.margin + 4 * pitch + 2, m.margin + 2 * pitch + 2), (TableGridHit{5, 3}));
  EXPECT_EQ(HitTableGrid(m, m.margin + pitch - 1, m.margin), (TableGridHit{1, 1}));  // the gap is the cell's
  EXPECT_EQ(HitTableGrid(m, m.margin - 1, 20), (TableGridHit{}));                  // margin
  EXPECT_EQ(HitTableGrid(m, 20, m.margin + 8 * pitch), (TableGridHit{}));          // the label area
  EXPECT_EQ(TableGridLabel({5, 3}), u"5 \u00D7 3");
  EXPECT_EQ(TableGridLabel({}), u"Table size");
}

TEST(TableSizeGridTest, ScalesAndStaysOnTheWorkArea) {
  const TableGridMetrics big = ScaledTableGridMetrics(144);
  EXPECT_EQ(big.cell, 27);
  EXPECT_EQ(big.gap, 5);
  EXPECT_EQ(big.margin, 12);
  EXPECT_EQ(big.labelHeight, 30);

  const TableGridMetrics m = ScaledTableGridMetrics(96);
  const ScreenRect work{0, 0, 1280, 1000};
  EXPECT_EQ(PlaceTableGrid(m, 100, 100, work), (ScreenRect{100, 100, 181, 201}));
  // 1200 + 181 = 1381 passes the right edge at 1280, so the popup moves left to 1099; in the same
  // way 950 moves up to 799. Its size is unchanged.
  EXPECT_EQ(PlaceTableGrid(m, 1200, 950, work), (ScreenRect{1280 - 181, 1000 - 201, 181, 201}));
  EXPECT_EQ(PlaceTableGrid(m, -40, -10, work), (ScreenRect{0, 0, 181, 201}));
}

}  // namespace
}  // namespace assistant
