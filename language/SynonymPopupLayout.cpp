// Measuring and laying out the synonym popup's card, its keyboard moves and
// its placement.
#include "language/SynonymPopupLayout.h"

#include <algorithm>
#include <cmath>

namespace language {
namespace {

// Works out the geometry of the synonym popup without drawing anything. PopupLimits gives the
// largest size the screen allows, LayoutSynonymPopup fits the header, rows and footer of a lookup
// result into such limits, and PlacePopup positions a card of known size beside its anchor.
// MovePopupSelection steps through the rows by index, using the row and column counts of a layout.
// All text sizes come from the caller's SynonymTextMeasurer, and no state is kept between calls.
constexpr size_t kMaxToggleTextBytes = 95;

// Converts design units to pixels for one layout. Px follows the display scale only, for margins
// and gaps; Zs also follows the zoom, for heights that must grow with the text. The measurer is
// held by reference and must outlive the object.
class Metrics {
 public:
  Metrics(const SynonymTextMeasurer& measurer, int zoom, float scale)
      : measurer_(measurer), zoom_(std::clamp(zoom, -10, 20)), scale_(scale) {}
  int Px(double n) const { return static_cast<int>(std::lround(n * scale_)); }
  int Zs(double n) const {
    // At zoom 0 the factor is 1 and Zs equals Px. At zoom -10 the 5-point floor applies: with
    // scale 1, Zs(31) is 5 / 10.5 * 31, rounded to 15.
    return static_cast<int>(std::lround(std::max(5.0, zoom_ + 10.5) / 10.5 * scale_ * n));
  }
  int Width(SynonymFont font, std::string_view text) const {
    // Adding 2.5 before the cut to int rounds to the nearest pixel and leaves 2 spare: 40.2
    // becomes 42. The scale is not applied here, so the measurer has to answer in final pixels.
    return static_cast<int>(measurer_.TextWidth(font, SynonymFontPoints(font, zoom_), text) + 2.5);
  }
  int WrappedHeight(SynonymFont font, std::string_view text, int width) const {
    return static_cast<int>(std::ceil(measurer_.WrappedHeight(font, SynonymFontPoints(font, zoom_), text, width)));
  }
  int zoom() const { return zoom_; }

 private:
  const SynonymTextMeasurer& measurer_;
  int zoom_;
  float scale_;
};

std::string TabText(const SynonymSense& sense) { return sense.tabLabel.empty() ? sense.name : sense.tabLabel; }

// An empty result means that no toggle is needed. An expanded list always gets one, since it must
// be possible to collapse it again.
std::string ToggleText(const SynonymLookupResult& result, const SynonymSense& sense, int hidden) {
  std::string text;
  if (result.expanded) {
    text = hidden < 1 ? "Show fewer" : "Show fewer  (" + std::to_string(hidden) + " still hidden)";
  } else if (hidden > 0) {
    text = std::to_string(hidden) + " more " + HiddenRowsNoun(sense, hidden) + "\xE2\x80\xA6";
  }
  if (text.size() > kMaxToggleTextBytes) text.resize(kMaxToggleTextBytes);
  return text;
}

}  // namespace

bool IsBoldSynonymFont(SynonymFont font) {
  return font == SynonymFont::kHeading || font == SynonymFont::kTab || font == SynonymFont::kSheetHeading ||
         font == SynonymFont::kSheetSummary || font == SynonymFont::kSheetSection;
}

double SynonymFontPoints(SynonymFont font, int zoom) {
  double base = 10.5;
  switch (font) {
    case SynonymFont::kHeading:
    case SynonymFont::kSheetSection:
    case SynonymFont::kWordSpaceLabel: base = 12; break;
    case SynonymFont::kSmall:
    case SynonymFont::kTab: base = 8.5; break;
    case SynonymFont::kRow:
    case SynonymFont::kMessage: base = 10.5; break;
    case SynonymFont::kSheetHeading: base = 15; break;
    case SynonymFont::kSheetSummary:
    case SynonymFont::kSheetButton: base = 9; break;
  }
  // The floor keeps small fonts legible: kSmall at zoom -10 would be -1.5 points and becomes 5.
  // The zoom is clamped here as well because callers may pass a raw value.
  return std::max(5.0, std::clamp(zoom, -10, 20) + base);
}

SynonymPopupLayout LayoutSynonymPopup(const SynonymTextMeasurer& measurer, const SynonymLookupResult& result,
                                      int maxWidth, int maxHeight, int zoom, float scale) {
  const Metrics m(measurer, zoom, scale);
  SynonymPopupLayout layout;
  layout.scale = scale;
  layout.zoom = m.zoom();
  const int margin = m.Px(13);

  // The heading line: word, "via" word, tabs, dictionary button.
  int headingWidth = m.Width(SynonymFont::kHeading, result.word);
  if (!result.viaWord.empty()) headingWidth += m.Px(8) + m.Width(SynonymFont::kSmall, "via " + result.viaWord);
  layout.headingWidth = headingWidth;
  const int buttonWidth =
      result.dictionaryName.empty() ? 0 : m.Width(SynonymFont::kSmall, result.dictionaryName + "  \xE2\x96\xBE") + m.Px(12);
  const int buttonSpace = buttonWidth > 0 ? buttonWidth + m.Px(10) : 0;
  std::vector<int> tabWidths;
  int tabsWidth = 0;
  for (const int32_t index : result.tabOrder) {
    const bool valid = index >= 0 && static_cast<size_t>(index) < result.senses.size();
    // An invalid index still gets a cell, of padding only, so that tabCells keeps the same
    // positions as tabOrder.
    const int w = (valid ? m.Width(SynonymFont::kTab, TabText(result.senses[static_cast<size_t>(index)])) : 0) + 2 * m.Px(6);
    tabsWidth += (tabWidths.empty() ? 0 : m.Px(4)) + w;
    tabWidths.push_back(w);
  }
  int needed = buttonSpace + 2 * margin + (tabsWidth > 0 ? tabsWidth + m.Px(14) : 0) + headingWidth;
  int header = m.Zs(31);
  // When one line cannot hold everything, the tabs move below the heading. At scale 1 and zoom 0
  // the header grows from 31 to 53, and the needed width becomes that of the wider line.
  if (tabsWidth > 0 && maxWidth < needed) {
    layout.tabsOnSecondLine = true;
    header = m.Zs(17) + m.Px(5) + m.Zs(31);
    needed = 2 * margin + std::max(tabsWidth, headingWidth + buttonSpace);
  }
  const int headingBand = m.Zs(31);
  layout.headerHeight = header;

  int width = 0;
  int height = 0;
  bool footer = false;
  const SynonymSense* sense = nullptr;
  if (result.senses.empty()) {
    // The minimum of 220 wins over maxWidth: at scale 1, with needed at 200, a maxWidth of 300
    // gives 300 but one of 150 gives 220.
    width = std::max(m.Px(220), std::min(maxWidth, std::max(needed, m.Px(340))));
    const int messageHeight = m.WrappedHeight(SynonymFont::kMessage, result.message, width - 2 * margin);
    layout.messageBox = {margin, m.Px(9) + m.Px(2) + header, width - 2 * margin, messageHeight};
    height = layout.messageBox.y + m.Px(14) + messageHeight;
  } else {
    static const SynonymSense kEmpty;
    sense = result.selectedSense >= 0 && static_cast<size_t>(result.selectedSense) < result.senses.size()
                ? &result.senses[static_cast<size_t>(result.selectedSense)]
                : &kEmpty;
    const int limit = result.collapsedLimit < 1 ? kCollapsedRowLimit : result.collapsedLimit;
    const int shown = result.expanded ? static_cast<int>(sense->rows.size())
                                      : std::min(static_cast<int>(sense->rows.size()), limit);
    int column = 0;
    // Only the rows to be shown are measured, so expanding the list can widen the columns.
    for (int i = 0; i < shown; ++i) column = std::max(column, m.Width(SynonymFont::kRow, sense->rows[static_cast<size_t>(i)].text));
    column += m.Zs(20);
    // Between one and five columns: with a maxWidth of 500, margins of 13 and columns of 110, 474
    // / 110 gives 4. The test for column < 1 prevents a division by zero.
    const int columns = column < 1 ? 1 : std::clamp((maxWidth - 2 * margin) / column, 1, 5);
    const int used = std::min(columns, shown);
    width = std::max(m.Px(220), std::min(maxWidth, std::max(needed, 2 * margin + column * used)));

    int y = m.Px(9) + header;
    // Starting from the first row's line keeps a separator from appearing above it.
    int line = shown > 0 ? sense->rows[0].lineIndex : 0;
    int c = 0;
    // A height below 1 or from 32767 up means no limit; PopupLimits returns 0 when the work area
    // is empty.
    const bool limited = maxHeight >= 1 && maxHeight < 32767;
    for (int i = 0; i < shown; ++i) {
      if (limited && y + m.Zs(24) + m.Zs(25) + m.Px(14) > maxHeight) break;
      const SynonymRow& row = sense->rows[static_cast<size_t>(i)];
      if (row.lineIndex != line) {
        // A new dictionary line starts on a fresh row of cells, even if the last one was not full,
        // with a separator in the gap between them.
        if (c > 0) y += m.Zs(24);
        layout.separators.push_back(y + m.Px(3));
        y += m.Px(9);
        line = row.lineIndex;
        c = 0;
      }
      if (c >= used) {
        y += m.Zs(24);
        c = 0;
      }
      layout.rowCells.push_back({margin + c * column, y, column - m.Px(4), m.Zs(24)});
      ++c;
    }
    if (!layout.rowCells.empty()) y += m.Zs(24);
    // Counts from totalCount, so it covers rows left out by the collapsed limit, by the height and
    // by the row cap.
    const int hidden = sense->totalCount - static_cast<int>(layout.rowCells.size());
    layout.toggleText = ToggleText(result, *sense, hidden);
    // The footer's height is reserved before its texts are fitted, so the card keeps that height
    // even if the toggle is dropped below.
    footer = !layout.toggleText.empty() || result.senses.size() >= 2;
    if (footer) y += m.Px(4);
    height = y + (footer ? m.Zs(25) : 0) + m.Px(8);
    layout.columns = std::max(1, used);
  }
  layout.width = width;
  layout.height = height;
  layout.rows = static_cast<int>(layout.rowCells.size());
  if (buttonWidth > 0) layout.dictionaryButton = {width - margin - buttonWidth, m.Px(7), buttonWidth, headingBand - m.Px(14)};

  int tabX = layout.tabsOnSecondLine ? margin : margin + m.Px(14) + headingWidth;
  // On the shared line the tabs are centred in the heading band: at scale 1 and zoom 0, (31 - 17)
  // / 2 is 7.
  const int tabY = layout.tabsOnSecondLine ? headingBand - m.Px(1) : (headingBand - m.Zs(17)) / 2;
  for (const int w : tabWidths) {
    layout.tabCells.push_back({tabX, tabY, w, m.Zs(17)});
    tabX += w + m.Px(4);
  }

  // sense stays null when only a message is shown, and such a card has no footer links.
  if (sense) {
    const int footerY = height - m.Px(2) - m.Zs(25);
    int thesaurusSpace = 0;
    // The link is placed before the toggle because its width reduces the room the toggle may use.
    if (result.senses.size() >= 2) {
      layout.thesaurusText = "Thesaurus";
      const int w = m.Width(SynonymFont::kSmall, layout.thesaurusText);
      layout.thesaurusLink = {width - w - margin, footerY, w, m.Zs(25)};
      thesaurusSpace = w + m.Px(18);
    }
    if (!layout.toggleText.empty()) {
      const int room = width - 2 * margin - thesaurusSpace;
      int w = m.Width(SynonymFont::kSmall, layout.toggleText);
      // A toggle that is too wide first loses its count, and is left out altogether if the short
      // text does not fit either.
      if (w > room) {
        layout.toggleText = result.expanded ? "Show fewer" : "More\xE2\x80\xA6";
        w = m.Width(SynonymFont::kSmall, layout.toggleText);
      }
      if (w > room) {
        layout.toggleText.clear();
      } else {
        layout.toggleLink = {margin, footerY, w, m.Zs(25)};
      }
    }
  }
  return layout;
}

int MovePopupSelection(int selection, PopupKey key, int rows, int columns) {
  if (rows <= 0) return -1;
  if (key == PopupKey::kHome) return 0;
  if (key == PopupKey::kEnd) return rows - 1;
  // Without a selection, any key other than Home and End picks the first row.
  if (selection < 0) return 0;
  const int c = std::max(1, columns);
  const int column = selection % c;
  const int line = selection / c;
  switch (key) {
    case PopupKey::kLeft:
    case PopupKey::kRight: {
      const int target = line * c + std::clamp(column + (key == PopupKey::kRight ? 1 : -1), 0, c - 1);
      // Left and right stay within the line. With 5 rows in 3 columns, moving right from 4 would
      // reach 5, which does not exist, so 4 is kept.
      return target < rows ? target : selection;
    }
    case PopupKey::kUp: return column + c * std::max(0, line - 1);
    // Moving down past the end lands on the last row: with 5 rows in 3 columns, 2 goes to 4.
    case PopupKey::kDown: return std::min(column + c * (line + 1), rows - 1);
    default: return selection;
  }
}

PopupPlacement PopupLimits(const PopupRect& anchor, const PopupRect& work, int baseWidth, int zoom) {
  PopupPlacement limits;
  const bool empty = work.width <= 0 || work.height <= 0;
  const int above = anchor.y - work.y;
  const int below = (work.y + work.height) - (anchor.y + anchor.height);
  // Takes the roomier side of the anchor, less 12 for gaps. In a work area from 0 to 1000 with an
  // anchor at 600 of height 20, there is 600 above and 380 below, so the limit is 588.
  limits.maxHeight = empty ? 0 : std::max(120, std::max(above, below) - 12);
  // The same zoom factor as Metrics::Zs but without the scale: a base width of 420 at zoom 10
  // becomes 820.
  const double zoomed = std::max(5.0, std::clamp(zoom, -10, 20) + 10.5) / 10.5 * baseWidth;
  limits.maxWidth = static_cast<int>(std::lround(zoomed));
  if (!empty) limits.maxWidth = std::min(limits.maxWidth, work.width - 24);
  return limits;
}

PopupPlacement PlacePopup(const PopupRect& anchor, const PopupRect& work, int width, int height) {
  PopupPlacement place;
  place.x = anchor.x;
  place.y = anchor.y + anchor.height + 4;
  // A card that would pass the bottom goes above the anchor: with the anchor at 600 and 20 high, a
  // card of 400 would end at 1024 in an area of 1000, so it moves to 196.
  if (place.y + height > work.y + work.height) place.y = anchor.y - height - 4;
  place.x = std::min(place.x, work.x + work.width - width);
  // The top and left limits are applied last and so win: a card larger than the work area keeps
  // its top left corner visible, even where it covers the anchor.
  place.y = std::max(place.y, work.y);
  place.x = std::max(place.x, work.x);
  return place;
}

}  // namespace language
