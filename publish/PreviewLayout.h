// The arithmetic of the Publish dialog's preview pane: which page numbers a
// screen shows, where the pages sit in the pane, the pager's texts, the
// screen kept when the pages per screen change, and the ranges in which the
// EPUB screen preview lays a book out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/BookData.h"

namespace publish {

// Page numbers of screen `screen`: none for EPUB; s + 1 with one page per
// screen; 4s + 1 to 4s + 4 single-sided; 4s to 4s + 3 with facing pages,
// where 0 stands for the empty place left of page 1 (and is left out).
std::vector<int32_t> VisiblePageNumbers(int format, int pagesPerScreen, bool singleSided, int screen);

struct PreviewSlot {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t page = 0;  // 0 or less: no page
  friend bool operator==(const PreviewSlot&, const PreviewSlot&) = default;
};

struct PageGrid {
  std::vector<PreviewSlot> slots;  // pages with numbers above 0 only
  double scale = 1.0;              // pixels per point
};

// Cells of one page (or of two facing pages) fitted into the client area
// with `gap` pixels around and between them; the column count giving the
// widest pages wins, the fewer columns on a tie.
PageGrid LayoutPageGrid(int clientWidth, int clientHeight, double pageWidth, double pageHeight, int pagesPerScreen,
                        bool singleSided, int screen, int gap);

// "Screen %d" for EPUB; otherwise "Page %d", "Pages %d–%d" or empty over the
// positive numbers of `pages` that the book has: those up to `lastPage`
// when a preview has reached the book's end (0 for a book without pages),
// every one while `lastPage` is negative (the end not seen yet).
std::u16string PagerPositionText(int format, int screen, const std::vector<int32_t>& pages, int32_t lastPage);

// The screen that keeps page `firstPage` in view with `pagesPerScreen`.
int ScreenShowingPage(int firstPage, int pagesPerScreen, bool singleSided);

// From `start`, at most 40 blocks while the characters of the live texts
// taken stay below 8000 (pictures count nothing); the index after the last
// block taken, or `start` at or past the end.
size_t NextPreviewChunk(const std::vector<BookBlock>& blocks, size_t start);

}  // namespace publish

namespace publish {

// The top and bottom of one laid-out line of the EPUB screen preview.
struct LineSpan {
  int32_t top = 0;
  int32_t bottom = 0;
};

struct EpubScreens {
  int32_t margin = 0;           // kept above each screen's first line
  std::vector<int32_t> starts;  // where screens 1, 2, ... start
  bool complete = false;        // no further screen exists
};

// Screen starts over the laid-out lines, up to the start after screen
// `screen`: a screen ends before the first line that does not fit the
// usable height (screen height less a margin above and below); a line
// taller than a screen is cut at one usable height.
EpubScreens EpubScreenStarts(const std::vector<LineSpan>& lines, int32_t screenHeight, int screen);

}  // namespace publish
