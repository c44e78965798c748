// An owner-painted multi-column list whose rows carry a check box, a coloured
// mark and a selection, scrolled by the kit's own vertical bar. Review
// dialogs list findings or changes in it for the user to tick.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/CairoWindow.h"
#include "ui/CheckListModel.h"
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/TextMeasurer.h"
#include "ui/ThemedScrollCtrl.h"

namespace ui {

constexpr ColorRef kNoMark = 0xFFFFFFFF;

struct CheckListRow {
  std::vector<std::u16string> cells;
  bool checked = false;
  ColorRef markColor = kNoMark;
  std::int64_t userData = 0;
};

// Colour roles in the order of SetColors.
enum CheckListColor : int {
  kListBack, kListText, kListDimText, kListSelBack, kListSelText, kListGrid,
  kListHeaderBack, kListHeaderText, kListFrame, kListBoxBorder, kListBoxFill, kListCheck,
};

// The back of a row: the list's back, the selection (faded while the list
// has no focus), or a tint of the selection under the pointer.
ColorRef CheckListRowBack(const std::array<ColorRef, 12>& colors, bool selected, bool focused, bool hovered);

// The text colour of a cell on a row whose back is `back`: the list's text,
// its selected text, or its dimmed text on an unticked row; in the first
// column of a marked row (`mark` not kNoMark), the mark's colour. Each is
// brought to kBodyTextContrast against the back, a mark a little beyond it.
ColorRef CheckListCellText(const std::array<ColorRef, 12>& colors, ColorRef back, bool selected, bool dim,
                           ColorRef mark);

// The frame of a row's check box on a row whose back is `back`, faded on an
// unticked row (`dim`), and brought to kReadableContrast against the row's
// back and the box's fill, so that an empty box still shows.
ColorRef CheckListBoxFrame(const std::array<ColorRef, 12>& colors, ColorRef back, bool dim);

class CThemedCheckListCtrl : public platform::ui::CairoWindow {
 public:
  // The list is created visible with an empty rectangle; the owner places it.
  CThemedCheckListCtrl(wxWindow* parent, wxWindowID id, const TextMeasurer& measurer = DefaultTextMeasurer());

  std::vector<CheckListColumn> columns;
  std::vector<CheckListRow> rows;
  std::array<ColorRef, 12> colors = {0xFFFFFF, 0x000000, 0x808080, 0xF4E0D2, 0x000000, 0xE4E4E4,
                                     0xF4F4F4, 0x5A5A5A, 0xC8C8C8, 0x787878, 0xFFFFFF, 0x1E1E1E};
  int pointSize = 9;
  bool layoutDirty = true;
  int topRow = 0;
  int selectedRow = -1;
  int hoverRow = -1;
  bool focused = false;
  bool checkboxesEnabled = true;
  CThemedScrollCtrl* scrollBar = nullptr;
  std::function<void(int)> onSelectionChanged;
  std::function<void(int)> onCheckToggled;

  void SetColors(const std::array<ColorRef, 12>& values);
  void AddColumn(std::u16string title, int kind, int value);
  int AddRow();
  void SetCellText(int row, int column, std::u16string text);
  void SetSelection(int row, bool notify);
  void SetSelectionChangedCallback(std::function<void(int)> callback) { onSelectionChanged = std::move(callback); }
  int GetVisibleRowCount() const;
  void UpdateScrollBar();
  void ScrollToRow(int row);
  void ToggleCheck(int row);

  int RowHeight() const { return rowHeight_; }
  int HeaderHeight() const { return headerHeight_; }
  Rect ListArea() const;
  Rect RowRect(int row) const;
  Rect CheckBoxRect(int row) const;
  // The row under a client point, or -1.
  int RowAt(int x, int y) const;
  // The column widths the last paint used.
  const std::vector<int>& ColumnWidths() const { return widths_; }

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void OnDown(wxMouseEvent& event);
  void OnDouble(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  void OnScroll(wxScrollEvent& event);
  bool InBoxZone(int row, int x, int y) const;

  const TextMeasurer& measurer_;
  FontSpec rowFont_;
  FontSpec headerFont_;
  int rowHeight_ = 18;
  int headerHeight_ = 20;
  std::vector<int> widths_;
};

}  // namespace ui
