// Capping the cells of a table row.
#include "typeset/pages/TableRows.h"

namespace typeset {

// Folds the cells past the limit into the last kept one in two passes: the first sums an upper
// bound on the joined bytes for one reserve, the second appends.
void CapTableRow(std::vector<std::string>& cells) {
  if (cells.size() <= kMaxTableColumns) return;
  std::string& last = cells[kMaxTableColumns - 1];
  size_t size = last.size();
  for (size_t i = kMaxTableColumns; i < cells.size(); ++i) size += cells[i].empty() ? 0 : 3 + cells[i].size();
  last.reserve(size);
  for (size_t i = kMaxTableColumns; i < cells.size(); ++i) {
    if (cells[i].empty()) continue;
    if (!last.empty()) last += " | ";
    last += cells[i];
  }
  cells.resize(kMaxTableColumns);
}

}  // namespace typeset
