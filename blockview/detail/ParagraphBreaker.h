// The working state of one CBlockRenderer::BreakParagraph call, shared by the
// line breaker and the table layout it hands table lines to.
#pragma once

#include <vector>

#include "blockview/BlockRenderer.h"

namespace blockview::detail {

struct SourceLine {
  std::vector<InlineRun> runs;
  bool endedByBreak = false;
};

struct ParagraphBreaker {
  explicit ParagraphBreaker(CBlockRenderer& owner) : renderer(owner) {}

  CBlockRenderer& renderer;
  const ScreenFont* baseFont = nullptr;
  int32_t x0 = 0;
  int32_t y = 0;
  int32_t width = 0;
  double an = 1;  // pixels per point

  std::vector<LayoutLine> rows;
  LayoutLine current;
  int32_t currentX = 0;
  int32_t currentStyle = 0;
  int32_t hangingIndent = 0;
  int32_t dropCapBottom = 0;
  int32_t dropCapX = 0;
  bool rowHasContent = false;

  const ScreenFont* FontForStyle(int32_t style) const;
  int32_t LineHeightForStyle(int32_t style) const { return renderer.RowHeightForFont(FontForStyle(style)); }
  // Closes the current row and starts the next.
  void FinishLine(bool paragraphEnd);
  // Starts a fresh current row in the current style.
  void FreshRow();
  // The font of a run by its emphasis (code, bold italic, bold, italic, or
  // the style's font).
  const ScreenFont* RunFont(const InlineRun& run, int32_t headingLevel) const;
};

// Whether `letter` can be a drop cap of `style` here: held by the drop-cap
// face (or the book's regular face) for a glyph drop cap; with a measurable
// plate for a picture drop cap on the page-faithful layout.
bool DropCapLetterUsable(ParagraphBreaker& breaker, const typeset::BookStyle& style, bool faithful, char16_t letter);
// Places the drop-cap atom `cap` (its text set) at the breaker's current x
// and y and sets the drop-cap x and bottom; true when it also gave the
// composition its drop-cap lines and indents.
bool PlaceDropCap(ParagraphBreaker& breaker, const typeset::BookStyle& style, bool faithful, LineAtom& cap,
                  typeset::ComposeOptions& params);

// Lays out the table that starts at lines[first]; returns its last line.
size_t LayoutTableRows(ParagraphBreaker& breaker, const std::vector<SourceLine>& lines, size_t first);

}  // namespace blockview::detail
