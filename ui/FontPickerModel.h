// The font picker's rules without a window: where the list opens, which row
// is selected first and after each key, what a point hits and where the
// scroll indicator sits.
#pragma once

#include <string>
#include <vector>

#include "ui/Geometry.h"

namespace ui {

struct FontPickerEntry {
  bool isHeader = false;
  std::u16string name;
  std::u16string value;  // a family name; empty for "Same as ..."; "=title" for the title's font
  bool isCurrent = false;
};

struct FontPickerPlacement {
  Rect rect;  // screen coordinates
  bool below = true;
  int visibleRows = 1;
};
// `width` is the list's width already widened for its entries.
FontPickerPlacement PlaceFontPicker(const Rect& anchor, const Rect& workArea, int rowHeight, int entryCount,
                                    int width);

// The face a row is drawn in: empty for the UI font (headers, "Same as"
// entries, "=title"); otherwise the family ("Georgia" when empty), cut to 31
// characters.
std::u16string FontPickerRowFace(const FontPickerEntry& entry);

// The last current row, else the first row that is not a header, else -1.
int FontPickerInitialRow(const std::vector<FontPickerEntry>& entries);
// The top row that shows row `row` with `visible` rows.
int FontPickerEnsureVisible(const std::vector<FontPickerEntry>& entries, int row, int top, int visible);

enum FontPickerKey { kPickUp, kPickDown, kPickHome, kPickEnd, kPickPageUp, kPickPageDown };
// The selected row after a navigation key (headers are skipped).
int FontPickerNavigate(const std::vector<FontPickerEntry>& entries, int selected, FontPickerKey key, int visible);
// The selectable row under client y, or -1.
int FontPickerHitRow(const std::vector<FontPickerEntry>& entries, int top, int y, int rowHeight, int clientHeight);

// Rows for font families: the shipped families first, then the installed
// ones not already listed, the row of `current` marked.
std::vector<FontPickerEntry> MergeFontFamilies(const std::vector<std::u16string>& shipped,
                                               const std::vector<std::u16string>& installed,
                                               const std::u16string& current);

struct FontPickerIndicator {
  int top = 0;
  int length = 0;
};
FontPickerIndicator ComputeFontPickerIndicator(int clientHeight, int visible, int count, int top, int minLength);

}  // namespace ui
