/*
 * Integer arithmetic that turns column weights, heights and row numbers into pixel widths, row
 * counts and scroll positions, with no state kept between calls.
 */
#include "ui/CheckListModel.h"

#include <algorithm>

namespace ui {

std::vector<int> ComputeCheckListColumnWidths(const std::vector<CheckListColumn>& columns, int width,
                                              int minStretch) {
  std::vector<int> widths(columns.size(), 0);
  int fixed = 0;
  int weights = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].kind == kColumnStretch) {
      weights += columns[i].value;
    } else {
      widths[i] = columns[i].value;
      fixed += columns[i].value;
    }
  }
  int remaining = width - fixed;
  // Also keeps the division below from a zero divisor: past here at least one stretch column
  // exists, so `last` gets set.
  if (weights <= 0) {
    if (!columns.empty() && remaining > 0) widths.back() += remaining;
    return widths;
  }
  remaining = std::max(remaining, 0);
  int given = 0;
  int last = -1;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].kind != kColumnStretch) continue;
    widths[i] = std::max(minStretch, static_cast<int>(static_cast<long long>(remaining) * columns[i].value / weights));
    given += widths[i];
    last = static_cast<int>(i);
  }
  widths[last] += remaining - given;
  // The minimum can overspend: 100 pixels for three equal weights at minimum 40 give 40 each, the
  // last falls to 20 and is raised again, 120 in all.
  widths[last] = std::max(widths[last], minStretch);
  return widths;
}

int CheckListVisibleRows(int listHeight, int rowHeight) {
  if (rowHeight <= 0) return 0;
  return std::max(listHeight / rowHeight, 0);
}

int CheckListScrollTop(int row, int rowCount, int visible) {
  if (row < 0) return 0;
  return std::min(row, std::max(0, rowCount - std::max(visible, 1)));
}

}  // namespace ui
