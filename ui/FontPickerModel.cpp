/*
 * Arithmetic and row searches for a drop-down list whose rows may be headers. Nothing here keeps
 * state: the caller passes in the rows, the selected row and the top row, and stores what comes
 * back, with -1 standing for no row. Placement yields the number of visible rows, which paging,
 * scrolling and the indicator then need. Moving the selection does not scroll, so a navigation
 * result has to go through the ensure-visible step as well.
 */
#include "ui/FontPickerModel.h"

#include <algorithm>

namespace ui {

namespace {

bool Selectable(const std::vector<FontPickerEntry>& entries, int i) {
  return i >= 0 && i < static_cast<int>(entries.size()) && !entries[i].isHeader;
}

}  // namespace

FontPickerPlacement PlaceFontPicker(const Rect& anchor, const Rect& work, int rowHeight, int entryCount, int width) {
  FontPickerPlacement p;
  const int full = rowHeight * entryCount + 2;
  const int below = work.bottom - anchor.bottom;
  const int above = anchor.top - work.top;
  // The list opens upwards only when it does not fit below and there is more room above; a tie
  // stays below. With 10 rows of 28 (full height 282), 200 pixels below and 150 above, it stays
  // below, 200 high, and shows 198 / 28 = 7 rows.
  p.below = !(below < full && below < above);
  const int height = std::min(full, std::max(3 * rowHeight + 2, p.below ? below : above));
  p.visibleRows = std::max(1, (height - 2) / std::max(rowHeight, 1));
  const int x = std::min(work.right - width, anchor.left);
  const int y = p.below ? anchor.bottom : anchor.top - height;
  p.rect = {x, y, x + width, y + height};
  return p;
}

std::u16string FontPickerRowFace(const FontPickerEntry& e) {
  if (e.isHeader) return {};
  if (e.value.empty() && e.name.starts_with(u"Same as")) return {};
  if (e.value == u"=title") return {};
  std::u16string face = e.value.empty() ? u"Georgia" : e.value;
  if (face.size() > 31) face.resize(31);
  return face;
}

int FontPickerInitialRow(const std::vector<FontPickerEntry>& entries) {
  for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
    if (entries[i].isCurrent) return i;
  }
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    if (!entries[i].isHeader) return i;
  }
  return -1;
}

int FontPickerEnsureVisible(const std::vector<FontPickerEntry>& entries, int row, int top, int visible) {
  if (row < 0) return top;
  // Scrolling up to the first row of a group brings its header into view too: with a header at 4,
  // row 5 and top 8 give top 4.
  if (row < top) top = row > 0 && entries[row - 1].isHeader ? row - 1 : row;
  else if (row >= top + visible) top = row + 1 - visible;
  return std::clamp(top, 0, std::max(0, static_cast<int>(entries.size()) - visible));
}

int FontPickerNavigate(const std::vector<FontPickerEntry>& entries, int selected, FontPickerKey key, int visible) {
  const int count = static_cast<int>(entries.size());
  auto search = [&](int from, int step) {
    for (int i = from; i >= 0 && i < count; i += step) {
      if (Selectable(entries, i)) return i;
    }
    return -1;
  };
  // Up and Down at the end of the list leave the selection where it is. Home and End do without
  // this, so a list of headers alone gives them -1.
  auto keep = [&](int found) { return found >= 0 ? found : selected; };
  switch (key) {
    case kPickUp: return keep(search(selected < 0 ? count - 1 : selected - 1, -1));
    case kPickDown: return keep(search(selected < 0 ? 0 : selected + 1, 1));
    case kPickHome: return search(0, 1);
    case kPickEnd: return search(count - 1, -1);
    case kPickPageUp:
    case kPickPageDown: {
      const int step = key == kPickPageUp ? -1 : 1;
      int at = selected;
      for (int moved = 0; moved < std::max(visible, 1); ++moved) {
        // A page counts selectable rows only. From row 0 with 3 visible and a header at 2, Page
        // Down visits 1, 3 and 4.
        const int next = search(at < 0 ? (step > 0 ? 0 : count - 1) : at + step, step);
        if (next < 0) break;
        at = next;
      }
      return at;
    }
  }
  return selected;
}

int FontPickerHitRow(const std::vector<FontPickerEntry>& entries, int top, int y, int rowHeight, int clientHeight) {
  if (y < 0 || y >= clientHeight || rowHeight <= 0) return -1;
  // Rows start one pixel down, below the border, so with 28-pixel rows y = 28 still hits the top
  // row and y = 29 the next.
  const int row = top + (y - 1) / rowHeight;
  return Selectable(entries, row) ? row : -1;
}

std::vector<FontPickerEntry> MergeFontFamilies(const std::vector<std::u16string>& shipped,
                                               const std::vector<std::u16string>& installed,
                                               const std::u16string& current) {
  std::vector<FontPickerEntry> rows;
  auto add = [&](const std::u16string& family) {
    for (const auto& row : rows) {
      if (row.value == family) return;
    }
    rows.push_back({false, family, family, family == current});
  };
  for (const auto& family : shipped) add(family);
  for (const auto& family : installed) add(family);
  return rows;
}

FontPickerIndicator ComputeFontPickerIndicator(int clientHeight, int visible, int count, int top, int minLength) {
  FontPickerIndicator ind;
  const int track = clientHeight - 2;
  ind.length = std::max(minLength, count > 0 ? visible * track / count : track);
  // The indicator reaches the end of its track exactly at the last top row: height 282, 10 of 40
  // rows visible and top 30 give length 70 and top 211, ending at 281.
  ind.top = (track - ind.length) * top / std::max(count - visible, 1) + 1;
  return ind;
}

}  // namespace ui
