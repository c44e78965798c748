// Reusing broken paragraph rows across full layout passes: a pass hands the
// rows of its old layouts back, keyed by everything the paragraph breaker
// read, and the next pass takes them over for blocks whose key is unchanged
// instead of composing and converting the same text again.
#include "blockview/BlockRenderer.h"

namespace blockview {

namespace {

void AppendBits(std::u16string& key, uint64_t value, int pieces) {
  for (int i = 0; i < pieces; ++i) key.push_back(char16_t((value >> (16 * i)) & 0xFFFF));
}

}  // namespace

CBlockRenderer::RowGlobals CBlockRenderer::CurrentRowGlobals() {
  RowGlobals g;
  g.book = book;
  g.fontSet = GetFontSet().get();
  for (size_t i = 0; const FontHandle* font : {&bodyFont, &titleFont, &subtitleFont, &headingFont, &boldFont,
                                                &italicFont, &boldItalicFont, &codeFont})
    g.fontHandles[i++] = *font ? (*font)->handle : 0;
  g.readingMode = readingMode;
  g.readerReflow = readerReflow;
  g.dropCapsEnabled = dropCapsEnabled;
  g.printFlag = printFlagCopy;
  g.fontPointSize = fontPointSize;
  g.dpi = ScreenDpi();
  g.houseStyle = houseStyle;
  if (book) {
    g.printStyle = book->printStyle;
    g.pageLayout = book->pageLayout;
    g.headingSwitch = book->inlineVisualStyling;
    g.quoteStyle = book->quoteStyle;
    g.justify = book->justify;
    g.hyphenate = book->hyphenate;
  }
  return g;
}

std::vector<LayoutLine> CBlockRenderer::BreakTextReusing(std::u16string_view text, int32_t x0, int32_t y,
                                                         int32_t width, const ScreenFont* font,
                                                         int32_t firstLineIndent, bool indentFirstParagraph,
                                                         const std::vector<typeset::ParagraphOpening>& openings,
                                                         std::u16string& key) {
  EnsureBodyFont();
  EnsureHeadingFonts();
  EnsureStyleFonts();
  if (!font) font = bodyFont.get();
  RowGlobals globals = CurrentRowGlobals();
  if (!(globals == rowGlobals_)) {
    rowGlobals_ = std::move(globals);
    ++rowGlobalsGeneration_;
    spareRows_.clear();
  }

  key.clear();
  key.reserve(text.size() + 24 + 3 * openings.size());
  AppendBits(key, rowGlobalsGeneration_, 4);
  AppendBits(key, uint32_t(x0), 2);
  AppendBits(key, uint32_t(width), 2);
  AppendBits(key, font->handle, 4);
  AppendBits(key, uint32_t(firstLineIndent), 2);
  AppendBits(key, indentFirstParagraph ? 1 : 0, 1);
  AppendBits(key, uint32_t(openings.size()), 2);
  for (const typeset::ParagraphOpening& opening : openings) {
    AppendBits(key, (opening.dropCap ? 1u : 0u) | (opening.leadIn ? 2u : 0u), 1);
    AppendBits(key, uint32_t(opening.leadInWords), 2);
  }
  key.append(text);

  if (auto spare = spareRows_.find(key); spare != spareRows_.end()) {
    if (planningRows_) return {};  // the rows are there already: nothing to compose
    std::vector<LayoutLine> rows = std::move(spare->second.rows);
    const int32_t dy = y - spare->second.y;
    spareRows_.erase(spare);
    if (dy != 0)
      for (LayoutLine& row : rows) {
        row.rectangle.Offset(0, dy);
        if (row.rule) row.ruleY += dy;
        for (LineAtom& atom : row.atoms) atom.rectangle.Offset(0, dy);
      }
    return rows;
  }
  // The read-ahead parses a block's text before the pass lays it out: the
  // pass takes those runs rather than parse the text again.
  std::vector<InlineRun> runs;
  if (auto planned = plannedRuns_.find(key); planned != plannedRuns_.end()) {
    runs = std::move(planned->second);
    plannedRuns_.erase(planned);
  } else {
    runs = ParseInlineRuns(text);
  }
  if (planningRows_) plannedRuns_.insert_or_assign(key, runs);
  return BreakParagraph(std::move(runs), x0, y, width, font, firstLineIndent, indentFirstParagraph, &openings);
}

void CBlockRenderer::RecycleLayouts() {
  spareRows_.clear();
  for (BlockLayout& layout : layouts) {
    if (layout.rowsKey.empty()) continue;
    // Change marks are attached after breaking; the breaker itself sets none.
    for (LayoutLine& row : layout.rows)
      for (LineAtom& atom : row.atoms) atom.changed = 0;
    spareRows_.try_emplace(std::move(layout.rowsKey), SpareRows{layout.content.top, std::move(layout.rows)});
  }
  layouts.clear();
}

void CBlockRenderer::DropSpareRows() { spareRows_.clear(); }

}  // namespace blockview
