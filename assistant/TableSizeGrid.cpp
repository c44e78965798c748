// Cells, label and placement of the table size popup.
#include "assistant/TableSizeGrid.h"

#include "platform/Numbers.h"

namespace assistant {
namespace {

int ScaleNearest(int value96, int dpi) { return (value96 * dpi + 48) / 96; }

std::u16string Decimal(int value) {
  const std::string digits = platform::FormatInt(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

TableGridMetrics ScaledTableGridMetrics(int dpi) {
  // Without this a dpi of 0 would scale every size to 0, and HitTableGrid divides by cell plus
  // gap.
  if (dpi <= 0) dpi = 96;
  TableGridMetrics m;
  m.cell = ScaleNearest(18, dpi);
  m.gap = ScaleNearest(3, dpi);
  m.margin = ScaleNearest(8, dpi);
  m.labelHeight = ScaleNearest(20, dpi);
  return m;
}

TableGridHit HitTableGrid(const TableGridMetrics& metrics, int x, int y) {
  const int gx = x - metrics.margin;
  const int gy = y - metrics.margin;
  const int pitch = metrics.cell + metrics.gap;
  // The sign tests are needed because integer division truncates towards zero: a point 5 px left
  // of the grid would otherwise land in column 1. With the 96-dpi sizes, x = 50 gives (50 - 8) /
  // 21 = 2, so column 3.
  if (gx < 0 || gy < 0 || gx / pitch >= kTableGridCells || gy / pitch >= kTableGridCells) return {};
  return {gx / pitch + 1, gy / pitch + 1};
}

std::u16string TableGridLabel(const TableGridHit& hover) {
  if (hover.columns <= 0 || hover.rows <= 0) return u"Table size";
  return Decimal(hover.columns) + u" \u00D7 " + Decimal(hover.rows);
}

ScreenRect PlaceTableGrid(const TableGridMetrics& metrics, int x, int y, const ScreenRect& workArea) {
  ScreenRect r{x, y, metrics.Width(), metrics.Height()};
  const int right = workArea.left + workArea.width;
  const int bottom = workArea.top + workArea.height;
  if (r.left + r.width > right) r.left -= r.left + r.width - right;
  if (r.top + r.height > bottom) r.top -= r.top + r.height - bottom;
  // The left and top limits are applied last, so a popup larger than the work area keeps its top
  // left corner inside and overhangs at the right or bottom.
  if (r.left < workArea.left) r.left = workArea.left;
  if (r.top < workArea.top) r.top = workArea.top;
  return r;
}

}  // namespace assistant
