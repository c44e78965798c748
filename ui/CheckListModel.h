// The arithmetic of the check list: column widths, visible rows and the top
// row a scroll lands on.
#pragma once

#include <string>
#include <vector>

namespace ui {

constexpr int kColumnFixed = 0;
constexpr int kColumnStretch = 1;

struct CheckListColumn {
  std::u16string title;
  int kind = kColumnFixed;
  int value = 0;  // pixels for a fixed column, the weight for a stretch column
};

// Widths of the columns in an area `width` wide. Fixed columns get their
// value; stretch columns share the rest by weight, each at least
// `minStretch`, the last taking what the integer divisions left over. With no
// stretch column the last column takes a positive remainder.
std::vector<int> ComputeCheckListColumnWidths(const std::vector<CheckListColumn>& columns, int width, int minStretch);

// Whole rows that fit in `listHeight`; 0 when `rowHeight` is not positive.
int CheckListVisibleRows(int listHeight, int rowHeight);
// The top row after scrolling to `row`: 0 for a negative row, else
// min(row, max(0, rowCount - max(visible, 1))).
int CheckListScrollTop(int row, int rowCount, int visible);

}  // namespace ui
