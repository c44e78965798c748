// The arithmetic of the table size popup: an 8 × 8 grid of cells whose
// hovered corner chooses the columns and rows of a new Markdown table, the
// label under it and where the popup goes on the screen.
#pragma once

#include <string>

namespace assistant {

constexpr int kTableGridCells = 8;

struct TableGridMetrics {
  int cell = 18;  // pixels
  int gap = 3;
  int margin = 8;
  int labelHeight = 20;

  int Width() const { return kTableGridCells * cell + (kTableGridCells - 1) * gap + 2 * margin; }
  int Height() const { return Width() + labelHeight; }
};

// The metrics at `dpi`, each 96-dpi value scaled and rounded to nearest.
TableGridMetrics ScaledTableGridMetrics(int dpi);

// The cell under a client point, as (columns, rows) from 1; {0, 0} outside
// the grid. The gap right of and below a cell belongs to it.
struct TableGridHit {
  int columns = 0;
  int rows = 0;
  bool operator==(const TableGridHit&) const = default;
};
TableGridHit HitTableGrid(const TableGridMetrics& metrics, int x, int y);

// "Table size", or "5 × 3" (columns × rows) while a cell is hovered.
std::u16string TableGridLabel(const TableGridHit& hover);

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};
// The popup's rectangle at `x`, `y`, moved inside `workArea`.
ScreenRect PlaceTableGrid(const TableGridMetrics& metrics, int x, int y, const ScreenRect& workArea);

}  // namespace assistant
