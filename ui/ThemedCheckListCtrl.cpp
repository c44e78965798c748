/*
 * Shows rows with optional check boxes under a header of columns, with its own scroll bar,
 * selection, hover and keyboard handling. The topRow field ties the parts together: painting and
 * hit testing both place rows relative to it, and ScrollToRow moves it along with the scroll bar.
 * Mouse and key handlers go through SetSelection and ToggleCheck, which change the state, repaint
 * and then call the owner's callbacks. New rows just mark the layout as stale, and the next Draw
 * updates the scroll bar before it measures anything. The free functions at the end of the
 * painting code choose row, text and box frame colours that stay readable on their background.
 */
#include "ui/ThemedCheckListCtrl.h"

#include <wx/settings.h>

#include <algorithm>

#include "platform/Dpi.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"

namespace ui {

namespace {

int S(int v) { return ScaleForDpi(v); }

}  // namespace

CThemedCheckListCtrl::CThemedCheckListCtrl(wxWindow* parent, wxWindowID id, const TextMeasurer& measurer)
    : CairoWindow(parent, id, wxDefaultPosition, wxSize(0, 0), wxCLIP_CHILDREN | wxTAB_TRAVERSAL | wxWANTS_CHARS),
      measurer_(measurer) {
  // Points to pixels, 72 points to the inch: 9 points at 96 dpi give 12 pixels.
  const int height = MulDiv(pointSize, platform::CurrentDpi(), 72);
  rowFont_ = {"Segoe UI", height, 400};
  headerFont_ = {"Segoe UI", height, 600};
  const int text = measurer_.TextHeight(rowFont_);
  // High enough for the text or for the check box with its margins, whichever needs more.
  rowHeight_ = std::max(text + S(7), S(13) + S(6));
  headerHeight_ = text + S(9);
  // Must exist before SetColors and before any call to ListArea, as both use it without a null
  // check.
  scrollBar = new CThemedScrollCtrl(this, 32513, false, this);
  scrollBar->SetSize(0, 0, S(20), 100);
  SetColors(colors);

  Bind(wxEVT_LEFT_DOWN, &CThemedCheckListCtrl::OnDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CThemedCheckListCtrl::OnDouble, this);
  Bind(wxEVT_MOTION, &CThemedCheckListCtrl::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CThemedCheckListCtrl::OnLeave, this);
  Bind(wxEVT_MOUSEWHEEL, &CThemedCheckListCtrl::OnWheel, this);
  Bind(wxEVT_KEY_DOWN, &CThemedCheckListCtrl::OnKey, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { focused = true; Refresh(); e.Skip(); });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) { focused = false; Refresh(); e.Skip(); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) { UpdateScrollBar(); Refresh(); e.Skip(); });
  // The bar reports its moves as scroll events under its own id, 32513, and the bindings accept
  // just that id.
  for (wxEventType type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                           wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_THUMBTRACK,
                           wxEVT_SCROLL_THUMBRELEASE}) {
    Bind(wxEventTypeTag<wxScrollEvent>(type), &CThemedCheckListCtrl::OnScroll, this, 32513);
  }
}

void CThemedCheckListCtrl::SetColors(const std::array<ColorRef, 12>& c) {
  colors = c;
  scrollBar->SetColors(c[kListBack], MixWeighted(c[kListBack], 11, c[kListText], 6),
                       MixWeighted(c[kListBack], 7, c[kListText], 10), c[kListFrame],
                       MixWeighted(c[kListBack], 25, c[kListText], 26));
  Refresh();
}

void CThemedCheckListCtrl::AddColumn(std::u16string title, int kind, int value) {
  // A stretch column gets a value of at least 1 and any other at least 0. Existing rows are not
  // widened here; SetCellText grows them when needed and Draw treats a missing cell as empty.
  columns.push_back({std::move(title), kind, std::max(value, kind == kColumnStretch ? 1 : 0)});
  Refresh();
}

int CThemedCheckListCtrl::AddRow() {
  CheckListRow row;
  row.cells.resize(columns.size());
  rows.push_back(std::move(row));
  // Leaves the scroll bar to the next Draw, so adding many rows in a loop costs one layout update
  // instead of one per row.
  layoutDirty = true;
  return static_cast<int>(rows.size()) - 1;
}

// A row out of range or a negative column is ignored. A column past the row's end grows it:
// writing column 4 of a row with 2 cells leaves it with 5, those between being empty.
void CThemedCheckListCtrl::SetCellText(int row, int column, std::u16string text) {
  if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0) return;
  auto& cells = rows[row].cells;
  if (static_cast<int>(cells.size()) <= column) cells.resize(column + 1);
  cells[column] = std::move(text);
  Refresh();
}

// Row -1 clears the selection. Choosing the row already selected does nothing, so the callback
// reports real changes only.
void CThemedCheckListCtrl::SetSelection(int row, bool notify) {
  if (row < -1 || row >= static_cast<int>(rows.size()) || row == selectedRow) return;
  selectedRow = row;
  const int visible = GetVisibleRowCount();
  if (row >= 0 && visible > 0) {
    // Scrolls just far enough to bring the row into view. With 10 visible rows and topRow at 0,
    // row 12 makes row 3 the top one, which puts 12 at the bottom.
    if (row < topRow) ScrollToRow(row);
    else if (row >= topRow + visible) ScrollToRow(row - visible + 1);
  }
  Refresh();
  // Called last, when selection and scroll position are already up to date for the callback to
  // read.
  if (notify && onSelectionChanged) onSelectionChanged(selectedRow);
}

// The part below the header where rows are drawn, inside the one-pixel frame. Its width depends on
// the bar's shown flag, so UpdateScrollBar must have set that first. In a tiny window the area
// becomes empty, never inverted.
Rect CThemedCheckListCtrl::ListArea() const {
  const wxSize size = GetClientSize();
  Rect r{1, 1 + headerHeight_, size.x - 1, size.y - 1};
  if (scrollBar->shown) r.right -= S(20);
  r.bottom = std::max(r.bottom, r.top);
  r.right = std::max(r.right, r.left);
  return r;
}

int CThemedCheckListCtrl::GetVisibleRowCount() const { return CheckListVisibleRows(ListArea().Height(), rowHeight_); }

// Gives the full height of the row without cutting it to the list area. A row scrolled off the top
// gets a position above the list.
Rect CThemedCheckListCtrl::RowRect(int row) const {
  const Rect list = ListArea();
  const int top = list.top + rowHeight_ * (row - topRow);
  return {list.left, top, list.right, top + rowHeight_};
}

Rect CThemedCheckListCtrl::CheckBoxRect(int row) const {
  const Rect r = RowRect(row);
  const int side = S(13);
  const int left = r.left + S(6);
  // In a row 22 high a box of 13 starts 4 pixels down, the odd pixel going below it.
  const int top = r.top + (rowHeight_ - side) / 2;
  return {left, top, left + side, top + side};
}

// Inverse of RowRect: with the list's top at 25, rows 20 high and topRow 3, y = 70 is (70 - 25) /
// 20 = 2 rows down, so row 5. The header, the scroll bar and the blank space after the last row
// give -1.
int CThemedCheckListCtrl::RowAt(int x, int y) const {
  const Rect list = ListArea();
  if (rowHeight_ <= 0 || x < list.left || x >= list.right || y < list.top || y >= list.bottom) return -1;
  const int row = topRow + (y - list.top) / rowHeight_;
  return row < static_cast<int>(rows.size()) ? row : -1;
}

// Decides whether the bar is needed, places it and hands it the range, then pulls topRow back into
// range. Needed whenever the row count or the window size changes.
void CThemedCheckListCtrl::UpdateScrollBar() {
  const wxSize size = GetClientSize();
  const Rect inset{1, 1, size.x - 1, size.y - 1};
  const int visible = CheckListVisibleRows(inset.Height() - headerHeight_, rowHeight_);
  const int count = static_cast<int>(rows.size());
  scrollBar->shown = visible < count;
  scrollBar->Show(scrollBar->shown);
  const int page = std::max(visible, 1);
  if (scrollBar->shown) {
    scrollBar->SetSize(inset.right - S(20), inset.top + headerHeight_, S(20),
                       std::max(inset.Height() - headerHeight_, 0));
    scrollBar->minPos = 0;
    scrollBar->maxPos = std::max(count - 1, 0);
    scrollBar->pageSize = page;
    // During a drag the thumb is left alone so that it does not jump under the mouse. The highest
    // position equals the highest topRow: 50 rows with a page of 10 give 49 - 10 + 1 = 40.
    if (!scrollBar->IsDragging()) scrollBar->pos = std::clamp(topRow, 0, std::max(0, scrollBar->maxPos - page + 1));
    scrollBar->Refresh(false);
  }
  // Rows may have been removed or the window enlarged since the last scroll, which could otherwise
  // leave blank space under the last row.
  topRow = std::clamp(topRow, 0, std::max(0, count - page));
}

// Callers pass targets beyond either end, such as a negative row from the wheel or the row count
// itself from the bottom event, and rely on CheckListScrollTop for the resulting top row.
void CThemedCheckListCtrl::ScrollToRow(int row) {
  const int top = CheckListScrollTop(row, static_cast<int>(rows.size()), GetVisibleRowCount());
  if (top == topRow) return;
  topRow = top;
  scrollBar->SetPos(top);
  Refresh();
}

void CThemedCheckListCtrl::ToggleCheck(int row) {
  // Space with nothing selected arrives here as row -1 and is dropped.
  if (row < 0 || row >= static_cast<int>(rows.size()) || !checkboxesEnabled) return;
  rows[row].checked = !rows[row].checked;
  Refresh();
  if (onCheckToggled) onCheckToggled(row);
}

void CThemedCheckListCtrl::Draw(cairo_t* cr, int width, int height) {
  if (width <= 0 || height <= 0) return;
  // Has to precede ListArea, because showing or hiding the bar changes the width the columns are
  // shared out over.
  if (layoutDirty) {
    layoutDirty = false;
    UpdateScrollBar();
  }
  const auto& c = colors;
  const Rect client{0, 0, width, height};
  FillRect(cr, client, c[kListBack]);
  const Rect list = ListArea();
  widths_ = ComputeCheckListColumnWidths(columns, list.Width(), S(40));
  const int boxSpace = S(13) + S(6);

  const Rect header{list.left, 1, list.right, 1 + headerHeight_};
  FillRect(cr, header, c[kListHeaderBack]);
  int x = header.left;
  for (size_t i = 0; i < columns.size(); ++i) {
    Rect text{x + S(6), header.top, x + widths_[i] - S(6), header.bottom};
    // Moves the first title past the check boxes, so it starts where the first cell's text does.
    if (i == 0 && checkboxesEnabled) text.left += boxSpace;
    if (!text.IsEmpty()) {
      DrawTextInRect(cr, headerFont_, columns[i].title, text, c[kListHeaderText], kTextVCenter | kTextEndEllipsis);
    }
    x += widths_[i];
    if (i + 1 < columns.size()) FillRect(cr, {x - 1, header.top + S(4), x, header.bottom - S(4)}, c[kListGrid]);
  }
  FillRect(cr, {header.left, header.bottom - 1, header.right, header.bottom}, c[kListGrid]);

  const int visible = GetVisibleRowCount();
  // Goes one row past the visible count, so that a row fitting only partly is still drawn at the
  // bottom edge.
  for (int r = topRow; r <= topRow + visible && r < static_cast<int>(rows.size()); ++r) {
    Rect rowRect = RowRect(r);
    if (rowRect.top >= list.bottom) break;
    // Cut to the list area and then used as the clip, which keeps a partial last row off the
    // frame. The save and restore around each row drop the clip again.
    rowRect.bottom = std::min(rowRect.bottom, list.bottom);
    const CheckListRow& row = rows[r];
    cairo_save(cr);
    cairo_rectangle(cr, rowRect.left, rowRect.top, rowRect.Width(), rowRect.Height());
    cairo_clip(cr);
    // Unticked rows fade, but only while check boxes are in use.
    const bool dim = checkboxesEnabled && !row.checked;
    const bool selected = r == selectedRow;
    const ColorRef back = CheckListRowBack(c, selected, focused, r == hoverRow);
    FillRect(cr, rowRect, back);
    const bool marked = row.markColor != kNoMark;
    if (marked) {
      FillRect(cr, {rowRect.left, rowRect.top, rowRect.left + S(3), rowRect.top + rowHeight_},
               dim ? MixWeighted(row.markColor, 22, back, 29) : row.markColor);
    }
    const Rect box = CheckBoxRect(r);
    if (checkboxesEnabled) {
      FillRect(cr, box, c[kListBoxFill]);
      FrameRect(cr, box, CheckListBoxFrame(c, back, dim));
      if (row.checked) {
        const int w = box.Width();
        const int h = box.Height();
        // The tick's corners are fractions of the box: at 13 by 13 they lie at (2, 7), (5, 10) and
        // (11, 3) from its top left.
        cairo_move_to(cr, box.left + w / 5, box.top + h * 3 / 5);
        cairo_line_to(cr, box.left + w * 2 / 5, box.bottom - h / 4);
        cairo_line_to(cr, box.right - w / 6, box.top + h / 4);
        SetSourceColor(cr, c[kListCheck]);
        cairo_set_line_width(cr, std::max(2, S(2)));
        cairo_stroke(cr);
      }
    }
    int cx = rowRect.left;
    for (size_t i = 0; i < columns.size(); ++i) {
      // Takes the uncut bottom, so text in a partial row stays centred on the full height and is
      // clipped, not squeezed upwards.
      Rect cell{cx + S(6), rowRect.top, cx + widths_[i] - S(6), RowRect(r).bottom};
      if (i == 0 && checkboxesEnabled) cell.left = box.right + S(6);
      const ColorRef color = CheckListCellText(c, back, selected, dim, i == 0 && marked ? row.markColor : kNoMark);
      if (i < row.cells.size() && !row.cells[i].empty() && !cell.IsEmpty()) {
        DrawTextInRect(cr, rowFont_, row.cells[i], cell, color, kTextVCenter | kTextEndEllipsis);
      }
      cx += widths_[i];
    }
    const int bottom = RowRect(r).bottom - 1;
    FillRect(cr, {rowRect.left, bottom, rowRect.right, bottom + 1}, MixWeighted(c[kListGrid], 32, c[kListBack], 19));
    cairo_restore(cr);
  }
  // Drawn last, over whatever reached the outer edge.
  FrameRect(cr, client, c[kListFrame]);
}

// The cases are tried in order, so a selected row ignores its mark and takes the selection text
// colour. Each result is adjusted against the row's actual back, which is why callers pass that
// in.
ColorRef CheckListCellText(const std::array<ColorRef, 12>& colors, ColorRef back, bool selected, bool dim,
                           ColorRef mark) {
  // A mark's light tint, darkened until it reads, sits right at the
  // threshold; the thin strokes of small digits (the marked cells are block
  // numbers) paint up to a tenth lighter than their colour, so a mark goes
  // that much further. So does the faded text of an unticked row under the
  // selection, a mix with the back that lands at the threshold too: its
  // block number and its short fix are as thin.
  constexpr double kThinStrokeContrast = kBodyTextContrast * 1.12;
  if (selected && dim) return WithContrast(MixWeighted(colors[kListSelText], 10, back, 7), back, kThinStrokeContrast);
  if (selected) return WithContrast(colors[kListSelText], back, kBodyTextContrast);
  if (mark != kNoMark) return WithContrast(dim ? MixWeighted(mark, 26, back, 25) : mark, back, kThinStrokeContrast);
  return WithContrast(dim ? colors[kListDimText] : colors[kListText], back, kBodyTextContrast);
}

// Selection wins over hover, and a selection without keyboard focus is mixed towards the plain
// back to look weaker.
ColorRef CheckListRowBack(const std::array<ColorRef, 12>& colors, bool selected, bool focused, bool hovered) {
  if (selected) return focused ? colors[kListSelBack] : MixWeighted(colors[kListSelBack], 22, colors[kListBack], 29);
  return hovered ? MixWeighted(colors[kListSelBack], 4, colors[kListBack], 13) : colors[kListBack];
}

// The frame lies between the row's back and the box's fill, so it has to stand out from both.
ColorRef CheckListBoxFrame(const std::array<ColorRef, 12>& colors, ColorRef back, bool dim) {
  ColorRef frame = dim ? MixWeighted(colors[kListBack], 23, colors[kListBoxBorder], 28) : colors[kListBoxBorder];
  // Twice round: a step for one neighbour can undo the other's.
  for (int pass = 0; pass < 2; ++pass)
    for (const ColorRef beside : {back, colors[kListBoxFill]}) frame = WithContrast(frame, beside, kReadableContrast);
  return frame;
}

// Reaches beyond the box to make it easier to hit: 4 on the left and right and 3 above and below,
// so an unscaled box of 13 takes clicks over 21 by 19. Without check boxes nothing counts as
// inside.
bool CThemedCheckListCtrl::InBoxZone(int row, int x, int y) const {
  const Rect box = CheckBoxRect(row);
  return checkboxesEnabled && x >= box.left - S(4) && x < box.right + S(4) && y >= box.top - S(3) &&
         y < box.bottom + S(3);
}

void CThemedCheckListCtrl::OnDown(wxMouseEvent& event) {
  SetFocus();
  const int row = RowAt(event.GetX(), event.GetY());
  if (row >= 0) {
    SetSelection(row, true);
    // Follows the selection, so the owner hears of the newly selected row before its tick changes.
    if (InBoxZone(row, event.GetX(), event.GetY())) ToggleCheck(row);
  }
  event.Skip();
}

void CThemedCheckListCtrl::OnDouble(wxMouseEvent& event) {
  const int row = RowAt(event.GetX(), event.GetY());
  if (row >= 0) {
    SetSelection(row, true);
    // The first press has already gone through OnDown, which toggles inside the box zone. Toggling
    // here just outside it makes a double click change the tick once wherever it lands on the row.
    if (!InBoxZone(row, event.GetX(), event.GetY())) ToggleCheck(row);
  }
  event.Skip();
}

void CThemedCheckListCtrl::OnMotion(wxMouseEvent& event) {
  const int row = RowAt(event.GetX(), event.GetY());
  // Repaints when the pointer enters another row, not on every movement.
  if (row != hoverRow) {
    hoverRow = row;
    Refresh();
  }
  event.Skip();
}

void CThemedCheckListCtrl::OnLeave(wxMouseEvent& event) {
  if (hoverRow != -1) {
    hoverRow = -1;
    Refresh();
  }
  event.Skip();
}

void CThemedCheckListCtrl::OnWheel(wxMouseEvent& event) {
  int lines = event.GetLinesPerAction();
  if (lines < 0 || event.IsPageScroll()) lines = std::max(GetVisibleRowCount(), 1);
  if (lines == 0) lines = 1;
  // A wheel notch is 120 and positive when turned away from the user: from topRow 10 with 3 lines,
  // one such notch leads to row 7.
  ScrollToRow(topRow - lines * (event.GetWheelRotation() / 120));
  event.Skip();
}

// Keys handled here return without Skip. In an empty list last is -1, and SetSelection turns down
// or ignores whatever these cases ask for, so no row is selected.
void CThemedCheckListCtrl::OnKey(wxKeyEvent& event) {
  const int last = static_cast<int>(rows.size()) - 1;
  const int page = std::max(GetVisibleRowCount(), 1);
  switch (event.GetKeyCode()) {
    case WXK_SPACE: ToggleCheck(selectedRow); return;
    // With nothing selected, both arrows start at the first row.
    case WXK_UP: SetSelection(selectedRow < 0 ? 0 : std::max(0, selectedRow - 1), true); return;
    case WXK_DOWN: SetSelection(selectedRow < 0 ? 0 : std::min(last, selectedRow + 1), true); return;
    case WXK_PAGEUP: SetSelection(std::max(0, selectedRow - page), true); return;
    case WXK_PAGEDOWN: SetSelection(std::min(last, selectedRow + page), true); return;
    case WXK_HOME: SetSelection(0, true); return;
    case WXK_END: SetSelection(last, true); return;
    default: event.Skip();
  }
}

void CThemedCheckListCtrl::OnScroll(wxScrollEvent& event) {
  const int page = std::max(GetVisibleRowCount(), 1);
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_SCROLL_LINEUP) ScrollToRow(topRow - 1);
  else if (type == wxEVT_SCROLL_LINEDOWN) ScrollToRow(topRow + 1);
  else if (type == wxEVT_SCROLL_PAGEUP) ScrollToRow(topRow - page);
  else if (type == wxEVT_SCROLL_PAGEDOWN) ScrollToRow(topRow + page);
  else if (type == wxEVT_SCROLL_TOP) ScrollToRow(0);
  else if (type == wxEVT_SCROLL_BOTTOM) ScrollToRow(static_cast<int>(rows.size()));
  else if (type == wxEVT_SCROLL_THUMBTRACK || type == wxEVT_SCROLL_THUMBRELEASE) ScrollToRow(event.GetPosition());
}

}  // namespace ui
