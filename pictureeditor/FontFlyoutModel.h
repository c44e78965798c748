// The font picker's rules without a window: the sorted list of installed
// families, the recent-font list, the rows the picker shows ("Recently
// used" and "All fonts"), its scrolling and thumb arithmetic, keyboard
// moves between font rows and type-ahead search.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pictureeditor {

struct FontListEntry {
  std::u16string name;
  bool symbol = false;  // the family's glyphs are symbols, not letters
  friend bool operator==(const FontListEntry&, const FontListEntry&) = default;
};

// Leaves out empty names and vertical variants ("@..."), sorts by name
// ignoring case (ties in case-sensitive order), and merges names equal but
// for case: the first spelling stays, the symbol flags are joined.
std::vector<FontListEntry> SortFontList(std::vector<FontListEntry> fonts);

inline constexpr size_t kMaxRecentFonts = 8;
// Puts `name` first, dropping any entry equal to it ignoring case, and cuts
// the list to eight names; an empty name changes nothing.
void AddRecentFontTo(std::vector<std::u16string>& recent, const std::u16string& name);

struct FontFlyoutRow {
  std::u16string name;
  bool header = false;
  bool symbol = false;
  friend bool operator==(const FontFlyoutRow&, const FontFlyoutRow&) = default;
};

// With recent names: the header "Recently used", the recent names that are
// still installed (the font list's spelling), the header "All fonts"; then
// every font. Without recent names: just the fonts.
std::vector<FontFlyoutRow> BuildFontFlyoutRows(const std::vector<FontListEntry>& fonts,
                                               const std::vector<std::u16string>& recent);

// The first font row named `face` ignoring case; -1 for none.
int FindFontRow(const std::vector<FontFlyoutRow>& rows, std::u16string_view face);

// The scroll position kept within 0..content - client.
int ClampFontScroll(int scroll, int content, int client);
// The smallest move that shows the whole of row `row`.
int ScrollRowIntoView(int scroll, int row, int rowHeight, int client);

// The scroll bar's thumb in a track of the client's height.
struct FontFlyoutThumb {
  int top = 0, height = 0;
};
FontFlyoutThumb FontScrollThumb(int scroll, int content, int client, int minimumThumb);
// The position for a thumb dragged so that its top is at `thumbTop`.
int FontScrollFromThumb(int thumbTop, int content, int client, int thumbHeight);

// Keyboard moves between font rows (headers skipped); -1 when there is none.
int NextFontRow(const std::vector<FontFlyoutRow>& rows, int selected, int step);
int PageFontRow(const std::vector<FontFlyoutRow>& rows, int selected, int wholeRowsInView, bool down);
int FirstFontRow(const std::vector<FontFlyoutRow>& rows);

// Type-ahead: characters typed within 900 ms of each other search together.
struct FontTypeAhead {
  std::u16string text;
  int64_t lastMs = -1000000;
  // Appends `c` (ignored below 32) and answers the first font row starting
  // with the text ignoring case; when none does, the text becomes `c`
  // alone and the answer is -1.
  int Type(const std::vector<FontFlyoutRow>& rows, char16_t c, int64_t nowMs);
};

}  // namespace pictureeditor
