// The synonym popup's card measured and laid out for a width and height
// limit: heading band with the word, "via" word, sense tabs and dictionary
// button; the selected sense's rows in up to five columns, split at the
// dictionary's lines; the footer's expand link and "Thesaurus" link. Also
// the popup's keyboard moves and its placement beside the word.
//
// Pure arithmetic over a text measurer; pixels at the measurer's scale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "language/SynonymLookup.h"

namespace language {

// The fonts of the popup (heading 12 bold, small 8.5, tab 8.5 bold, row
// 10.5, message 10.5 italic) and of the sheet (heading 15 bold, summary 9
// bold, section 12 bold, button 9; rows and message as the popup's).
// The word space's labels: 15 bold for the centre (as the sheet's
// heading), 12 regular for the others.
enum class SynonymFont {
  kHeading, kSmall, kTab, kRow, kMessage, kSheetHeading, kSheetSummary, kSheetSection, kSheetButton, kWordSpaceLabel
};
bool IsBoldSynonymFont(SynonymFont font);

// Point sizes at zoom 0; each zoom step adds one point (never below 5).
double SynonymFontPoints(SynonymFont font, int zoom);

class SynonymTextMeasurer {
 public:
  virtual ~SynonymTextMeasurer() = default;
  // Width of one unbroken line of `text` (UTF-8) in the font at `points`.
  virtual double TextWidth(SynonymFont font, double points, std::string_view text) const = 0;
  // Height of `text` wrapped inside `width`.
  virtual double WrappedHeight(SynonymFont font, double points, std::string_view text, double width) const = 0;
};

struct PopupRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool Contains(int px, int py) const { return width > 0 && px >= x && px < x + width && py >= y && py < y + height; }
  friend bool operator==(const PopupRect&, const PopupRect&) = default;
};

struct SynonymPopupLayout {
  int width = 0;
  int height = 0;
  std::vector<PopupRect> rowCells;
  std::vector<PopupRect> tabCells;  // one per entry of the tab order
  PopupRect dictionaryButton;
  PopupRect toggleLink;
  PopupRect thesaurusLink;
  PopupRect messageBox;
  std::vector<int> separators;
  float scale = 1.0f;
  int zoom = 0;
  int headerHeight = 31;
  int columns = 1;
  int rows = 0;
  bool tabsOnSecondLine = false;
  int headingWidth = 0;
  std::string toggleText;
  std::string thesaurusText;
};

// `maxHeight` below 1 means no height limit; `scale` is the DPI / 96.
SynonymPopupLayout LayoutSynonymPopup(const SynonymTextMeasurer& measurer, const SynonymLookupResult& result,
                                      int maxWidth, int maxHeight, int zoom, float scale = 1.0f);

// The selection after a key in a grid of `rows` cells and `columns`
// columns; -1 when there are no rows.
enum class PopupKey { kHome, kEnd, kLeft, kRight, kUp, kDown };
int MovePopupSelection(int selection, PopupKey key, int rows, int columns);

struct PopupPlacement {
  int x = 0;
  int y = 0;
  int maxWidth = 0;
  int maxHeight = 0;  // 0: no limit
};
// The limits for a popup under `anchor` inside `work` (screen pixels).
PopupPlacement PopupLimits(const PopupRect& anchor, const PopupRect& work, int baseWidth, int zoom);
// Where a popup of the laid-out size goes: under the word, above it when it
// would pass the work area's bottom, kept inside the work area.
PopupPlacement PlacePopup(const PopupRect& anchor, const PopupRect& work, int width, int height);

}  // namespace language
