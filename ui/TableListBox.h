// A list box whose rows are tables of text cells in fixed-width columns,
// with header rows, dimmed and highlighted rows, and a stable sort.
#pragma once

#include <wx/vlbox.h>

#include <string>
#include <vector>

#include "ui/Color.h"
#include "ui/TableRows.h"

namespace ui {

class CTableListBox : public wxVListBox {
 public:
  CTableListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

  std::vector<TableColumn> columns;
  ColorRef highlightColor = 0xFCEBDC;

  // Appends a row with one empty cell per column; returns its index.
  size_t AddRow(bool header);
  // Ignored for an index or column out of range.
  void SetCellText(size_t index, size_t column, std::u16string text);
  // The fourth cell of the row, where the list keeps an identifier.
  std::u16string GetRowKey(size_t index) const;
  // Headers first in their order, the rest by first cell, case ignored.
  void SortRows();
  // Removes every row.
  void ClearRows();

  TableRow& Row(size_t index) { return rows_[index]; }
  const std::vector<TableRow>& Rows() const { return rows_; }

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;

 private:
  std::vector<TableRow> rows_;
};

}  // namespace ui
