// Sorting and keys of table list rows.
#include "ui/TableRows.h"

#include <algorithm>

#include "platform/Unicode.h"

namespace ui {

// Sorts rows by setting the headers aside and pairing each other row with its lower-cased first
// cell, so each key is computed once rather than at every comparison. Keys compare by UTF-16 code
// unit, not by language rules. Rows "b", header H, "A" come out as H, "A", "b".
void SortTableRows(std::vector<TableRow>& rows) {
  std::vector<TableRow> headers;
  std::vector<std::pair<std::u16string, TableRow>> others;
  for (auto& row : rows) {
    if (row.header) {
      headers.push_back(std::move(row));
    } else {
      std::u16string key = row.cells.empty() ? std::u16string() : platform::unicode::ToLower(row.cells[0]);
      others.emplace_back(std::move(key), std::move(row));
    }
  }
  std::stable_sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  rows = std::move(headers);
  for (auto& [key, row] : others) rows.push_back(std::move(row));
}

std::u16string TableRowKey(size_t columnCount, const TableRow& row) {
  if (columnCount < 4 || row.cells.size() < 4) return {};
  return row.cells[3];
}

}  // namespace ui
