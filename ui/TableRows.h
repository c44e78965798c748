// Rows of the table list box: cells per column, header, dim and highlight
// flags, the stable sort and the key column.
#pragma once

#include <string>
#include <vector>

#include "ui/TextPainter.h"

namespace ui {

struct TableColumn {
  int width = 0;        // pixels
  unsigned format = 0;  // TextFlags alignment (kTextCenter, kTextRight)
};

struct TableRow {
  bool header = false;
  bool dim = false;
  bool highlight = false;
  std::vector<std::u16string> cells;
};

// Header rows first in their order, then the others sorted stably by their
// first cell without regard to case (a row without cells sorts as empty).
void SortTableRows(std::vector<TableRow>& rows);

// The fourth cell, where lists keep an identifier; empty when the list has
// fewer than four columns or the row fewer than four cells.
std::u16string TableRowKey(size_t columnCount, const TableRow& row);

}  // namespace ui
