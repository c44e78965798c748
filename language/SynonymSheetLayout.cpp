// Building, laying out and moving through the synonym sheet.
#include "language/SynonymSheetLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace language {
namespace {

// Flattens a synonym lookup into rows grouped by section, gives those rows rectangles in flowing
// lines, and finds a row by point or key. BuildSynonymSheetData comes first, LayoutSynonymSheet
// measures its output, and RowAtPoint and NextCell then work on the rectangles alone. Rows are
// appended and laid out section by section, so rowCells[i] belongs to rows[i] and one index serves
// both. Metrics converts design units to pixels: Px follows the display scale, Zz the zoom as
// well.
class Metrics {
 public:
  // The clamp keeps the factor in Zz above zero: at -10 it is 0.5 / 10.5, while -11 would turn
  // heights negative. The measurer is held by reference and must outlive this object.
  Metrics(const SynonymTextMeasurer& measurer, int zoom, float scale)
      : measurer_(measurer), zoom_(std::clamp(zoom, -10, 20)), scale_(scale) {}
  int Px(double n) const { return static_cast<int>(std::lround(n * scale_)); }
  int Zz(double n) const { return static_cast<int>(std::lround((zoom_ + 10.5) / 10.5 * scale_ * n)); }
  int Width(SynonymFont font, std::string_view text) const {
    // Adding 2.5 before truncating rounds to the nearest pixel with 2 to spare: 40.3 gives 42,
    // 40.6 gives 43.
    return static_cast<int>(measurer_.TextWidth(font, SynonymFontPoints(font, zoom_), text) + 2.5);
  }
  double Raw(SynonymFont font, std::string_view text) const {
    return measurer_.TextWidth(font, SynonymFontPoints(font, zoom_), text);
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

}  // namespace

SynonymSheetData BuildSynonymSheetData(const SynonymLookupResult& result) {
  SynonymSheetData data;
  data.word = result.word;
  data.dictionaryName = result.dictionaryName;
  data.found = result.found;
  data.dictionaries = result.dictionaries;
  data.message = result.message;
  data.viaWord = result.viaWord;
  // The summary follows the tab order and skips indexes outside the senses; the sections below
  // take the senses in their own order.
  for (const int32_t index : result.tabOrder) {
    if (index < 0 || static_cast<size_t>(index) >= result.senses.size()) continue;
    const SynonymSense& sense = result.senses[static_cast<size_t>(index)];
    if (!data.tabSummary.empty()) data.tabSummary += "  ";
    data.tabSummary += sense.tabLabel.empty() ? sense.name : sense.tabLabel;
  }
  for (size_t s = 0; s < result.senses.size(); ++s) {
    const SynonymSense& sense = result.senses[s];
    data.totalCount += sense.totalCount;
    // firstRow is read before the sense's rows are appended, so senses of 3 and 2 rows start at 0
    // and 3.
    SynonymSheetSection section{sense.name, sense.tabLabel, sense.totalCount, static_cast<int32_t>(data.rows.size()),
                                static_cast<int32_t>(sense.rows.size())};
    for (size_t r = 0; r < sense.rows.size(); ++r) {
      data.rows.push_back({sense.rows[r].text, static_cast<int32_t>(s), sense.antonym, sense.rows[r].marked,
                           r + 1 == sense.rows.size()});
    }
    data.sections.push_back(std::move(section));
  }
  return data;
}

std::string SheetRowText(const SynonymSheetRow& row) { return row.lastOfSection ? row.text : row.text + ","; }

SynonymSheetLayout LayoutSynonymSheet(const SynonymTextMeasurer& measurer, const SynonymSheetData& data, int width,
                                      int zoom, float scale) {
  const Metrics m(measurer, zoom, scale);
  SynonymSheetLayout layout;
  layout.width = width;
  layout.scale = scale;
  layout.zoom = m.zoom();
  const int margin = m.Px(20);
  const int top = m.Px(16);
  const int right = std::max(width, m.Px(200)) - margin;
  // The width of a space between letters, as the difference of two measurements; below one pixel,
  // 4 stands in so that words don't touch.
  int gap = static_cast<int>(m.Raw(SynonymFont::kRow, "x x") - m.Raw(SynonymFont::kRow, "xx"));
  if (gap < 1) gap = 4;
  if (!data.dictionaryName.empty()) {
    const int w = m.Px(16) + m.Width(SynonymFont::kSheetButton, data.dictionaryName + "  \xE2\x96\xBE");
    layout.dictionaryButton = {right - w, top + (m.Zz(34) - m.Px(22)) / 2, w, m.Px(22)};
  }
  layout.dividerY = top + m.Zz(34) + m.Px(10);
  int y = top + m.Px(12) + m.Px(10) + m.Zz(34) + 1;
  for (const SynonymSheetSection& section : data.sections) {
    layout.sectionNames.push_back({margin, y, m.Width(SynonymFont::kSheetSection, section.name), m.Zz(22)});
    const int countWidth = m.Width(SynonymFont::kRow, "(" + std::to_string(section.totalCount) + ")");
    layout.counts.push_back({right - countWidth, y + m.Px(4), countWidth, m.Px(18)});
    const int x0 = margin + m.Zz(18);
    int x = x0;
    y += m.Zz(26);
    for (int r = section.firstRow; r < section.firstRow + section.rowCount && static_cast<size_t>(r) < data.rows.size(); ++r) {
      // Measured with its comma. At width 400, zoom 0 and scale 1, lines run from 38 to 380; a
      // word 400 wide stays at 38 instead of leaving an empty line above it.
      const int w = m.Width(SynonymFont::kRow, SheetRowText(data.rows[static_cast<size_t>(r)]));
      // A word never wraps before the first word of a line.
      if (x + w > right && x > x0) {
        y += m.Zz(22);
        x = x0;
      }
      layout.rowCells.push_back({x, y, w, m.Zz(22) - m.Px(2)});
      x += w + gap;
    }
    // Steps past the section's last line, which the loop leaves y on; a section without rows still
    // takes up one line.
    y += m.Zz(22) + m.Px(16);
  }
  if (data.sections.empty()) {
    if (!data.message.empty()) {
      const int h = m.WrappedHeight(SynonymFont::kMessage, data.message, right - margin);
      layout.messageBox = {margin, y, right - margin, h};
      y += h;
    }
    y += m.Zz(22);
  }
  layout.contentHeight = y + m.Px(16);
  return layout;
}

// The gap between words can be narrower than the two 3-pixel margins together; where widened cells
// overlap, the earlier row wins because the search stops at its first hit.
int SynonymSheetLayout::RowAtPoint(int x, int y) const {
  for (size_t i = 0; i < rowCells.size(); ++i) {
    const PopupRect& c = rowCells[i];
    if (c.width > 0 && x >= c.x - 3 && x < c.x + c.width + 3 && y >= c.y && y < c.y + c.height) return static_cast<int>(i);
  }
  return -1;
}

// Left and right follow row order across line and section ends and stop at the first and last
// cell; up and down go by position, so they cross section borders too.
int SynonymSheetLayout::NextCell(int current, PopupKey key) const {
  const int count = static_cast<int>(rowCells.size());
  if (count == 0) return -1;
  if (current < 0 || current >= count) return 0;
  switch (key) {
    case PopupKey::kLeft: return std::max(0, current - 1);
    case PopupKey::kRight: return std::min(count - 1, current + 1);
    case PopupKey::kHome: return 0;
    case PopupKey::kEnd: return count - 1;
    case PopupKey::kUp:
    case PopupKey::kDown: {
      const PopupRect& here = rowCells[static_cast<size_t>(current)];
      const bool up = key == PopupKey::kUp;
      // The nearest line above or below...
      int line = up ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
      bool found = false;
      for (const PopupRect& c : rowCells) {
        if (c.width <= 0) continue;
        if (up ? (c.y < here.y && c.y > line) : (c.y > here.y && c.y < line)) {
          line = c.y;
          found = true;
        }
      }
      if (!found) return current;
      // ...and on it the cell whose left edge is nearest.
      int best = current;
      int distance = std::numeric_limits<int>::max();
      for (int i = 0; i < count; ++i) {
        const PopupRect& c = rowCells[static_cast<size_t>(i)];
        if (c.width <= 0 || c.y != line) continue;
        // Strictly nearer, so a tie keeps the earlier cell: from x 120, cells at 90 and 150 are
        // both 30 away and 90 is taken.
        if (std::abs(c.x - here.x) < distance) {
          distance = std::abs(c.x - here.x);
          best = i;
        }
      }
      return best;
    }
  }
  return current;
}

}  // namespace language
