// Drawing and row bookkeeping of the table list box.
#include "ui/TableListBox.h"

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/settings.h>

#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/TextPainter.h"
#include "ui/WxBridge.h"

namespace ui {
namespace {

// Holds table rows in a vector and paints them through wxVListBox, which asks for height,
// background and content by row index. The item count must follow the size of rows_, so rows are
// added and removed through AddRow and ClearRows. Columns are best set before rows are added,
// because AddRow sizes the cells from them; a row with fewer cells than columns still draws, with
// blanks.
constexpr ColorRef kHeaderBack = MakeColor(60, 80, 110);
constexpr ColorRef kGrid = MakeColor(220, 220, 220);

}  // namespace

CTableListBox::CTableListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxVListBox(parent, id, pos, size) {}

size_t CTableListBox::AddRow(bool header) {
  TableRow row;
  row.header = header;
  row.cells.resize(columns.size());
  rows_.push_back(std::move(row));
  SetItemCount(rows_.size());
  Refresh(false);
  return rows_.size() - 1;
}

void CTableListBox::SetCellText(size_t index, size_t column, std::u16string text) {
  if (index >= rows_.size() || column >= columns.size()) return;
  auto& cells = rows_[index].cells;
  // The row may have been added before this column was.
  if (cells.size() <= column) cells.resize(column + 1);
  cells[column] = std::move(text);
  RefreshRow(index);
}

std::u16string CTableListBox::GetRowKey(size_t index) const {
  if (index >= rows_.size()) return {};
  return TableRowKey(columns.size(), rows_[index]);
}

void CTableListBox::SortRows() {
  if (columns.empty() || rows_.size() < 2) return;
  // Sorting moves rows, so an index returned earlier by AddRow may name a different row
  // afterwards.
  SortTableRows(rows_);
  Refresh(false);
}

void CTableListBox::ClearRows() {
  rows_.clear();
  // Resets the base class's item count to match the emptied vector.
  wxVListBox::Clear();
}

wxCoord CTableListBox::OnMeasureItem(size_t) const { return ScaleForDpi(22); }

void CTableListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
  if (n >= rows_.size()) return;
  const TableRow& row = rows_[n];
  wxColour back;
  // The order sets the priority: a header keeps its colour even when selected, selection hides a
  // highlight, and the alternating stripes come last.
  if (row.header) back = ToWxColour(kHeaderBack);
  else if (IsSelected(n)) back = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  else if (row.highlight) back = ToWxColour(highlightColor);
  else back = ToWxColour(n % 2 == 1 ? 0xFCF8F8 : 0xFFFFFF);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(back));
  dc.DrawRectangle(rect);
}

void CTableListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  if (n >= rows_.size()) return;
  const TableRow& row = rows_[n];
  // Headers are left out so that their text colour matches the background OnDrawBackground gives
  // them.
  const bool selected = IsSelected(n) && !row.header;
  wxColour text = *wxBLACK;
  if (row.header) text = *wxWHITE;
  else if (selected) text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
  else if (row.dim) text = ToWxColour(0xB4B4B4);
  wxFont font = GetFont();
  // Changes only this local wxFont; the control's own font stays as it was.
  if (row.header) font.MakeBold();
  dc.SetFont(font);
  dc.SetTextForeground(text);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int pad = ScaleForDpi(4);
  const bool grid = !row.header && !selected;
  dc.SetPen(wxPen(ToWxColour(kGrid)));
  int left = rect.x;
  // GetRight is the last pixel inside the row, so adding 1 gives the exclusive edge. Columns
  // starting beyond it are skipped.
  for (size_t c = 0; c < columns.size() && left < rect.GetRight() + 1; ++c) {
    // A 100-pixel column with 4 pixels of padding leaves 92 for text. A column narrower than its
    // padding gives no positive width, and the check below skips its text.
    const wxRect cell(left + pad, rect.y, columns[c].width - 2 * pad, rect.height);
    // The conditional yields a temporary, which the const reference keeps alive for the rest of
    // the iteration.
    const std::u16string& value = c < row.cells.size() ? row.cells[c] : std::u16string();
    if (cell.width > 0 && !value.empty()) {
      // Ellipsize measures with the font selected in the dc, so SetFont has to come first.
      const wxString shown = wxControl::Ellipsize(platform::ui::ToWx(value), dc, wxELLIPSIZE_END, cell.width);
      int align = wxALIGN_CENTER_VERTICAL;
      if (columns[c].format & kTextCenter) align |= wxALIGN_CENTER_HORIZONTAL;
      else if (columns[c].format & kTextRight) align |= wxALIGN_RIGHT;
      dc.DrawLabel(shown, cell, align);
    }
    const int right = left + columns[c].width;
    // Drawn on the column's own last pixel, so the next column's cell is not touched.
    if (grid) dc.DrawLine(right - 1, rect.y, right - 1, rect.GetBottom() + 1);
    left = right;
  }
  dc.DrawLine(rect.x, rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
}

}  // namespace ui
