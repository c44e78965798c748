// The preview pane's page numbers, grid and pager texts.
#include "publish/PreviewLayout.h"

#include <algorithm>
#include <cmath>

#include "publish/ExportOptions.h"

namespace publish {

namespace {

// std::to_string yields ASCII digits and a possible minus sign, so widening each char by itself
// gives valid UTF-16.
std::u16string Decimal(int value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += char16_t(c);
  return text;
}

}  // namespace

// Screens count from 0, and a pagesPerScreen other than 1 is treated as four. The numbering has to
// agree with the one in LayoutPageGrid and with its inverse, ScreenShowingPage. The 0 of a first
// facing screen stays in the result; PagerPositionText filters it out.
std::vector<int32_t> VisiblePageNumbers(int format, int pagesPerScreen, bool singleSided, int screen) {
  if (format == kExportEpub) return {};
  if (pagesPerScreen == 1) return {screen + 1};
  const int first = singleSided ? 4 * screen + 1 : 4 * screen;
  return {first, first + 1, first + 2, first + 3};
}

PageGrid LayoutPageGrid(int clientWidth, int clientHeight, double pageWidth, double pageHeight, int pagesPerScreen,
                        bool singleSided, int screen, int gap) {
  PageGrid grid;
  // The floor of 72 points keeps the aspect finite and the later division by widthPt valid when a
  // page size is zero or negative.
  const double widthPt = std::max(72.0, pageWidth);
  const double heightPt = std::max(72.0, pageHeight);
  const double aspect = heightPt / widthPt;
  const bool spreads = pagesPerScreen != 1 && !singleSided;
  const int cells = pagesPerScreen == 1 ? 1 : spreads ? 2 : 4;
  const int perCell = spreads ? 2 : 1;
  int best = -1;
  int columns = 1;
  for (int c = 1; c <= cells; ++c) {
    // Rounds up, so a partly filled last row counts: 4 cells in 3 columns need 2 rows.
    const int r = (cells + c - 1) / c;
    // Both limits are page widths. With 1000 pixels, a gap of 10 and 2 columns of spreads, the
    // width allows (1000 - 30) / 2 / 2 = 242; the height limit is turned into a width through the
    // aspect.
    const int bySpace = (clientWidth - gap * (c + 1)) / c / perCell;
    const int byHeight = int(((clientHeight - gap * (r + 1)) / r) / aspect);
    const int candidate = std::min(bySpace, byHeight);
    if (candidate > best) {
      best = candidate;
      columns = c;
    }
  }
  const int rows = (cells + columns - 1) / columns;
  // In a very small pane the pages keep 8 pixels of width and may overflow it, which makes left or
  // top negative.
  const int w = std::max(8, best);
  const int h = int(w * aspect);
  // Centring counts the gaps between cells; the two pages of a spread touch, so they add none.
  const int left = (clientWidth - columns * w * perCell - gap * (columns - 1)) / 2;
  const int top = (clientHeight - gap * (rows - 1) - h * rows) / 2;
  for (int i = 0; i < cells; ++i) {
    const int x = left + (i % columns) * (perCell * w + gap);
    const int y = top + (i / columns) * (h + gap);
    for (int j = 0; j < perCell; ++j) {
      int page = 0;
      if (pagesPerScreen == 1) {
        page = screen + 1;
      } else if (!spreads) {
        page = 4 * screen + i + 1;
      } else {
        page = 4 * screen + 2 * i + j;
      }
      // Skipping the slot leaves its place empty, so page 1 still sits on the right of the first
      // spread.
      if (page <= 0) continue;
      grid.slots.push_back({x + j * w, y, x + (j + 1) * w, y + h, page});
    }
  }
  grid.scale = w / widthPt;
  return grid;
}

// Just the first and last remaining numbers are shown, so `pages` must be ascending. Pages 0 to 3
// with lastPage 2 give "Pages 1–2".
std::u16string PagerPositionText(int format, int screen, const std::vector<int32_t>& pages, int32_t lastPage) {
  if (format == kExportEpub) return u"Screen " + Decimal(screen + 1);
  std::vector<int32_t> positive;
  for (int32_t page : pages) {
    if (page > 0 && (lastPage < 0 || page <= lastPage)) positive.push_back(page);
  }
  if (positive.empty()) return {};
  if (positive.front() == positive.back()) return u"Page " + Decimal(positive.front());
  return u"Pages " + Decimal(positive.front()) + u"\u2013" + Decimal(positive.back());
}

// Page 5 is on screen 1 either way: (5 - 1) / 4 single-sided, showing 5 to 8, and 5 / 4 with
// facing pages, showing 4 to 7.
int ScreenShowingPage(int firstPage, int pagesPerScreen, bool singleSided) {
  if (pagesPerScreen == 1) return firstPage - 1;
  return singleSided ? (firstPage - 1) / 4 : firstPage / 4;
}

size_t NextPreviewChunk(const std::vector<BookBlock>& blocks, size_t start) {
  size_t index = start;
  size_t taken = 0;
  size_t characters = 0;
  // The limits are tested before a block is taken, so the block that crosses 8000 is still
  // included and a single huge block cannot stall a caller that goes from chunk to chunk.
  while (index < blocks.size() && taken < 40 && characters < 8000) {
    const BookBlock& block = blocks[index];
    if (!block.IsPicture() && block.liveIndex < block.versions.size()) {
      characters += block.versions[block.liveIndex].text.str().size();
    }
    ++taken;
    ++index;
  }
  return index;
}

}  // namespace publish

namespace publish {

EpubScreens EpubScreenStarts(const std::vector<LineSpan>& lines, int32_t screenHeight, int screen) {
  EpubScreens screens;
  screens.margin = lines.empty() ? 0 : std::max(0, std::min(screenHeight / 4, lines.front().top));
  const int32_t usable = std::max(1, screenHeight - 2 * screens.margin);
  screens.starts.push_back(lines.empty() ? 0 : lines.front().top);
  // Runs until there are screen + 2 starts, because the start after the wanted screen tells where
  // that screen ends.
  while (int(screens.starts.size()) <= screen + 1) {
    const int32_t s = screens.starts.back();
    const auto ending = std::find_if(lines.begin(), lines.end(), [&](const LineSpan& line) { return line.bottom > s + usable; });
    if (ending == lines.end()) {
      screens.complete = true;
      break;
    }
    // A line starting below s moves whole to the next screen. One starting at s or above it is too
    // tall, so the step is one usable height; usable is at least 1, so the starts keep advancing.
    const int32_t next = ending->top > s ? ending->top : s + usable;
    if (next < 0) break;
    screens.starts.push_back(next);
  }
  return screens;
}

}  // namespace publish
