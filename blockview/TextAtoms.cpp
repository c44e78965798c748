// From composition runs to positioned atoms: the compose cache, rows of
// composed pieces in points, their conversion to pixel atoms, and the
// structure line and heading paragraphs built on them.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>

#include "blockview/BlockRenderer.h"
#include "blockview/RendererUtilities.h"
#include "blockview/detail/RowsAhead.h"

namespace blockview {

namespace {

// Keys are UTF-16 strings, so numbers go in as 16-bit pieces, the lowest first. Their fixed widths
// keep neighbouring fields from running together.
void Put16(std::u16string& key, uint16_t v) { key.push_back(char16_t(v)); }
void Put32(std::u16string& key, uint32_t v) {
  Put16(key, uint16_t(v));
  Put16(key, uint16_t(v >> 16));
}
void Put64(std::u16string& key, uint64_t v) {
  Put32(key, uint32_t(v));
  Put32(key, uint32_t(v >> 32));
}
// Compares by bit pattern: 0.0 and -0.0 make different keys, which costs a second composition but
// can't give wrong rows.
void PutDouble(std::u16string& key, double v) { Put64(key, std::bit_cast<uint64_t>(v)); }

// Every option of the composition, then every run but its tag.
std::u16string ComposeKey(const std::vector<typeset::TextRun>& runs, const typeset::ComposeOptions& o) {
  std::u16string key;
  size_t textLength = 0;
  // The 11 units are a run's fixed fields: 1 for the slot, 4 each for size and tracking, 2 for the
  // text length.
  for (const typeset::TextRun& run : runs) textLength += run.text.size() + 11;
  key.reserve(80 + 4 * o.perLineIndents.size() + textLength);
  const auto& j = o.justification;
  for (double v : {o.measure, o.leftIndent, o.firstLineIndent, o.shapedLineIndent, j.spaceMin, j.spaceNormal,
                   j.spaceMax, j.trackingMin, j.trackingNormal, j.trackingMax, j.expansionMin, j.expansionNormal,
                   j.expansionMax, j.hyphenPenalty, j.raggedStretch, j.hyphenationZone})
    PutDouble(key, v);
  Put32(key, uint32_t(o.shapedLineCount));
  // The count goes before the list so that indents can't be taken for the fields that follow.
  Put32(key, uint32_t(o.perLineIndents.size()));
  for (double v : o.perLineIndents) PutDouble(key, v);
  Put32(key, uint32_t(o.leadInWords));
  Put32(key, j.maxConsecutiveHyphens);
  Put16(key, o.alignment);
  // An option left out of the key would let a paragraph take rows composed under another setting,
  // so a new one needs a bit or a field here.
  Put16(key, uint16_t((o.collapseSpaces ? 1 : 0) | (o.breakOverwideWords ? 2 : 0) | (o.greedyBreaking ? 4 : 0) |
                      (j.protrusion ? 8 : 0) | (j.justified ? 16 : 0) | (o.hyphenate ? 32 : 0)));
  for (const typeset::TextRun& run : runs) {
    Put16(key, run.faceSlot);
    PutDouble(key, run.size);
    PutDouble(key, run.tracking);
    // The length marks where the text ends, so "ab" then "c" differs from "a" then "bc".
    Put32(key, uint32_t(run.text.size()));
    key += run.text;
  }
  return key;
}

bool IsHidden(const typeset::ComposedGlyph& g) { return g.isSoftHyphen || g.trailingSpace; }

}  // namespace

// Looks in the cache first, then among rows made ahead, and composes here as the last resort.
// While planning, a miss only queues the work and returns no rows, so callers must cope with an
// empty result.
std::shared_ptr<const CBlockRenderer::AtomRows> CBlockRenderer::ComposeAtomRows(
    const std::vector<typeset::TextRun>& runs, const typeset::ComposeOptions& params) {
  const auto set = GetFontSet();
  std::u16string key = ComposeKey(runs, params);
  if (auto hit = composeCache.find(key); hit != composeCache.end()) return hit->second;

  if (planningRows_) {
    static const auto kNoRows = std::make_shared<const AtomRows>();
    // The job takes copies of the runs and options and shares the font set, since the caller's own
    // may be gone when it runs.
    rowsAhead_->Queue(std::move(key), set.get(), [this, set, runs, params] {
      return RowsOfParagraph(*set, *paragraphCache.Find(set, shapingCache, runs, params), runs);
    });
    return kNoRows;
  }
  std::shared_ptr<const AtomRows> rows = rowsAhead_ ? rowsAhead_->Take(key, set.get()) : nullptr;
  if (rows)
    ++rowsTakenAhead_;
  else
    rows = RowsOfParagraph(*set, *paragraphCache.Find(set, shapingCache, runs, params), runs);

  // The limit counts runs, not paragraphs, and passing it empties the whole cache. Rows already
  // handed out live on through their shared pointers.
  if (composeCacheItemCount + runs.size() > kComposeCacheRunLimit) {
    if (rowsAhead_) {
      auto full = std::make_shared<decltype(composeCache)>();
      // Swapping leaves an empty map here and hands the old entries to rowsAhead_ to free, so this
      // call doesn't pay for it.
      full->swap(composeCache);
      rowsAhead_->FreeLater(std::move(full));
    }
    composeCache.clear();
    composeCacheItemCount = 0;
  }
  composeCacheItemCount += runs.size();
  composeCache.emplace(std::move(key), rows);
  return rows;
}

// Turns a composed paragraph into flat arrays, still in points. The first pass counts the pieces
// of each run, because the second must know whether a run was divided before it stores the first
// piece.
std::shared_ptr<const CBlockRenderer::AtomRows> CBlockRenderer::RowsOfParagraph(
    const typeset::FontSet& set, const typeset::ComposedParagraph& paragraph,
    const std::vector<typeset::TextRun>& runs) {
  std::vector<uint32_t> itemCount(runs.size(), 0);
  size_t pieces = 0;
  for (const auto& line : paragraph.lines) {
    pieces += line.segments.size();
    for (const auto& item : line.segments)
      if (item.runIndex < itemCount.size()) ++itemCount[item.runIndex];
  }

  auto rows = std::make_shared<AtomRows>();
  rows->atoms.reserve(pieces);
  rows->rowEnds.reserve(paragraph.lines.size());
  rows->glyphs.reserve(paragraph.glyphs.size());
  // One position more per piece than glyphs, for the right edge of its last glyph.
  rows->positions.reserve(paragraph.glyphs.size() + pieces);
  for (const auto& line : paragraph.lines) {
    for (const auto& item : line.segments) {
      PaneAtom atom;
      atom.run = item.runIndex;
      atom.x = item.x;
      atom.width = item.width;
      const bool known = item.runIndex < runs.size();
      // An undivided run can use its template's text; a divided one needs the text of each piece
      // stored.
      atom.split = known && itemCount[item.runIndex] > 1;
      if (!item.allSpace && known) {
        const uint8_t wanted = set.ResolveSlot(runs[item.runIndex].faceSlot);
        atom.firstGlyph = uint32_t(rows->glyphs.size());
        atom.firstPosition = uint32_t(rows->positions.size());
        bool plain = true;
        double end = 0;
        for (uint64_t g = item.firstGlyph; g < item.endGlyph && g < paragraph.glyphs.size() && plain; ++g) {
          const typeset::ComposedGlyph& glyph = paragraph.glyphs[g];
          if (IsHidden(glyph)) continue;
          // Only a glyph number and an x position are kept, so a glyph from another face, shifted
          // or scaled, can't be stored. One such glyph makes the whole piece fall back to a glyph
          // count of 0.
          plain = glyph.faceSlot == wanted && glyph.offsetX == 0 && glyph.offsetY == 0 && glyph.scale == 1;
          if (plain) {
            rows->glyphs.push_back(glyph.glyph);
            rows->positions.push_back(glyph.x);
            end = glyph.x + glyph.advance;
          }
        }
        atom.glyphCount = plain ? uint32_t(rows->glyphs.size() - atom.firstGlyph) : 0;
        if (atom.glyphCount > 0) {
          // Glyphs at 0, 5.5 and 11 with advances of 5.5 store 0, 5.5, 11 and 16.5, so each width
          // is the difference of two neighbours.
          rows->positions.push_back(end);
        } else {
          // Takes back what was pushed before the piece proved unfit; later pieces would otherwise
          // start after stray entries.
          rows->glyphs.resize(atom.firstGlyph);
          rows->positions.resize(atom.firstPosition);
        }
      }
      if (atom.split) {
        atom.textStart = uint32_t(rows->texts.size());
        for (uint64_t g = item.firstGlyph; g < item.endGlyph && g < paragraph.glyphs.size(); ++g)
          if (!IsHidden(paragraph.glyphs[g])) rows->texts += paragraph.Text(paragraph.glyphs[g]);
        atom.textLength = uint32_t(rows->texts.size() - atom.textStart);
      }
      rows->atoms.push_back(atom);
    }
    // Ends are running totals: rows of 3 and 2 atoms store 3 and 5, and a row starts where the one
    // before it ended.
    rows->rowEnds.push_back(uint32_t(rows->atoms.size()));
  }
  // Held for as long as the cache keeps them: no spare room.
  rows->glyphs.shrink_to_fit();
  rows->positions.shrink_to_fit();
  rows->texts.shrink_to_fit();
  return rows;
}

// Places row r on `line` in pixels, adding to atoms and glyphs already there. runs, templates and
// fonts are matched by run index, so they must be the lists the rows were composed from.
void CBlockRenderer::AtomRowToLine(const AtomRows& rows, size_t r, const std::vector<typeset::TextRun>& runs,
                                   const std::vector<LineAtom>& templates, const std::vector<const ScreenFont*>& fonts,
                                   int32_t x, int32_t y, int32_t rowHeight, LayoutLine& line) {
  const double s = BodyPixelsPerPoint();
  const std::span<const PaneAtom> row = rows.Row(r);
  line.atoms.reserve(line.atoms.size() + row.size());
  size_t glyphTotal = line.glyphs.size();
  for (const PaneAtom& a : row) glyphTotal += a.glyphCount;
  line.glyphs.reserve(glyphTotal);
  for (const PaneAtom& a : row) {
    if (a.run >= runs.size() || a.run >= templates.size()) continue;
    LineAtom atom = templates[a.run];
    if (a.split) atom.text = rows.TextOf(a);
    const ScreenFont* font = a.run < fonts.size() ? fonts[a.run] : nullptr;
    const int32_t left = int32_t(std::lround(s * a.x));
    // Both edges are rounded from the row's start, not the width by itself, so neighbours meet
    // without a gap. At s = 1.5 a piece at 3.3 and 5 wide runs from 5 to 12, and the next starts
    // at 12.
    const int32_t right = int32_t(std::lround(s * (a.x + a.width)));
    atom.rectangle = {x + left, y, x + std::max(left, right), y + rowHeight};
    atom.styleSlot = runs[a.run].faceSlot;
    atom.pixelSize = float(s * runs[a.run].size);
    // Glyph numbers mean something only in their own face, so they are passed on only when the
    // screen font matches the run's slot; otherwise the atom carries just its text.
    if (font && a.glyphCount > 0 && FontMatchesFontSet(font, runs[a.run].faceSlot)) {
      const std::span<const uint16_t> glyphs = rows.GlyphsOf(a);
      const std::span<const double> positions = rows.PositionsOf(a);
      atom.firstGlyph = uint32_t(line.glyphs.size());
      atom.glyphCount = a.glyphCount;
      int32_t previous = x + int32_t(std::lround(s * positions[0]));
      atom.rectangle.left = previous;
      for (size_t i = 0; i < glyphs.size(); ++i) {
        const int32_t next = x + int32_t(std::lround(s * positions[i + 1]));
        // Pixel advances are differences of rounded positions, so errors don't add up: 0, 5.5, 11
        // and 16.5 give 6, 5 and 6, which is 17 in all. The clamp keeps the value within the 16
        // bits it is stored in.
        const int32_t advance = std::clamp(next - previous, -32768, 32767);
        line.glyphs.push_back({glyphs[i], int16_t(advance), float((positions[i + 1] - positions[i]) * s)});
        previous = next;
      }
      // The unrounded start goes with the float advances, as the rounded left edge goes with the
      // whole-pixel ones.
      atom.floatStartX = float(x + s * positions[0]);
      atom.fontHandle = font->handle;
    }
    line.atoms.push_back(std::move(atom));
  }
}

// Makes one row holding either a drawn rule or a centred text mark. With neither, the row comes
// back empty but keeps its height.
LayoutLine CBlockRenderer::LayoutStructureLine(const model::BlockStructureLook& description, int32_t x, int32_t y,
                                               int32_t width) {
  const bool rule = description.markIsOrnament;
  const typeset::BookStyle style = GetViewBookStyle();
  const double s = BodyPixelsPerPoint();
  const double size = PageBodySize() * style.sceneScale;
  const ScreenFont* font = bodyFont.get();
  if (std::lround(s * size) != GetFontHeight(font)) font = GetSizedFont(int32_t(std::lround(s * size)), 0);
  LayoutLine line;
  const int32_t h = RowHeightForFont(font);
  line.lineHeight = h;
  line.rectangle = {x, y, x + width, y + h};
  if (rule) {
    // The baseline that text centred in the row would have: a row of 24 with text height 18 and
    // ascent 14 puts it at y + 17.
    const int32_t baseline = (h - font->TextHeight()) / 2 + y + font->ascent;
    const int32_t thickness = std::max<int32_t>(1, int32_t(std::lround(style.sceneRuleThickness * s)));
    // The style's length is a share of the column and is held to the full width: 0.25 of 400 gives
    // 100, starting 150 in.
    const int32_t length = int32_t(std::lround(std::min(style.sceneRuleLength, 1.0) * width));
    line.rule = 1;
    line.ruleStartX = x + (width - length) / 2;
    line.ruleEndX = line.ruleStartX + length;
    // Lies a quarter of the type size above the baseline, then half its thickness higher: baseline
    // 40, size 12, s = 2 and thickness 2 give 33.
    line.ruleY = int32_t(std::lround(baseline - size * 0.25 * s - thickness * 0.5));
    line.ruleThickness = uint32_t(thickness);
    return line;
  }
  const std::u16string& text = description.markText;
  if (!description.sceneMark || text.empty()) return line;
  std::vector<typeset::TextRun> runs;
  std::vector<LineAtom> templates;
  std::vector<const ScreenFont*> fonts;
  for (size_t i = 0; i < text.size();) {
    // Cuts the mark into alternating stretches of spaces and other characters, so "* * *" becomes
    // five runs.
    const bool space = text[i] == u' ';
    size_t end = i;
    while (end < text.size() && (text[end] == u' ') == space) ++end;
    typeset::TextRun run;
    run.text = text.substr(i, end - i);
    run.size = size;
    run.sourceIndex = int32_t(runs.size());
    LineAtom atom;
    atom.text = run.text;
    atom.kind = space ? 2 : 1;
    runs.push_back(std::move(run));
    templates.push_back(std::move(atom));
    fonts.push_back(font);
    i = end;
  }
  typeset::ComposeOptions params;
  params.measure = width / s;
  params.alignment = typeset::kAlignCentred;
  params.collapseSpaces = true;
  const auto rows = ComposeAtomRows(runs, params);
  // Only the first row is placed, as the line is one row high; while planning there may be none.
  if (!rows->empty()) AtomRowToLine(*rows, 0, runs, templates, fonts, x, y, h, line);
  return line;
}

CBlockRenderer::HeadingRuns CBlockRenderer::MakeHeadingRuns(std::u16string_view text, const typeset::TextRole& role,
                                                             double size, const ScreenFont* lineFont, int32_t pixelSize) {
  // Each family has four slots in a row, with 1 added for bold and 2 for italic: base 11 in bold
  // italic is slot 14. Code takes slot 4 whatever its style.
  const uint8_t familyBase = role.faceSlot == 1 ? 7 : role.faceSlot == 2 ? 11 : 0;
  const uint8_t lineSlot = uint8_t(familyBase + (role.italic ? 2 : 0) + (role.bold ? 1 : 0));
  HeadingRuns result;
  for (const InlineRun& inline_ : ParseInlineRuns(text)) {
    if (inline_.kind == 3 || inline_.text.empty()) continue;
    const bool bold = role.bold || inline_.bold, italic = role.italic || inline_.italic;
    const uint8_t slot = inline_.code ? 4 : uint8_t(familyBase + (italic ? 2 : 0) + (bold ? 1 : 0));
    typeset::TextRun run;
    run.text = inline_.text;
    run.faceSlot = slot;
    run.size = size;
    // Numbered by runs kept, not pieces parsed, so skipped pieces leave no hole between the three
    // lists.
    run.sourceIndex = int32_t(result.runs.size());
    LineAtom atom;
    atom.text = inline_.text;
    atom.kind = inline_.kind;
    atom.bold = bold;
    atom.italic = italic;
    atom.strike = inline_.strike;
    result.runs.push_back(std::move(run));
    result.templates.push_back(std::move(atom));
    result.fonts.push_back(slot == lineSlot ? lineFont : GetSizedFont(pixelSize, slot));
  }
  // The fonts go in as the per-atom values, so when a run is divided for small capitals each part
  // keeps its font and the lists stay in step.
  ApplyRunCaseAndSpacing(role.textCase, role.tracking, result.runs, result.templates, result.fonts);
  return result;
}

std::vector<LayoutLine> CBlockRenderer::LayoutHeadingLines(std::u16string_view text, int32_t paragraphStyle,
                                                           int32_t x, int32_t y, int32_t width) {
  const typeset::BookStyle style = GetViewBookStyle();
  const typeset::TextRole& role =
      paragraphStyle == 1 ? style.heading1 : paragraphStyle == 2 ? style.heading2 : style.heading3;
  EnsureBodyFont();
  EnsureHeadingFonts();
  const ScreenFont* font = bodyFont.get();
  // Without this book setting headings are set in the body font, though the role above still
  // supplies their style, case and spacing.
  if (book && book->inlineVisualStyling == 1 && paragraphStyle >= 1 && paragraphStyle <= 3)
    font = paragraphStyle == 1 ? titleFont.get() : paragraphStyle == 2 ? subtitleFont.get() : headingFont.get();
  const double s = BodyPixelsPerPoint();
  // Worked back from the font's pixel height so that composition and the screen font agree on the
  // size.
  const double size = GetFontHeight(font) / s;
  const int32_t h = RowHeightForFont(font);
  double widthPoints = width / s;
  // Uses the page's own text width when it fits, allowing one pixel for rounding, so lines break
  // as on the page: 300 points at s = 1.5 is 450 pixels and still passes in a column of 449.
  if (IsPageFaithful() && !(std::lround(PageTextWidth() * s) - 1 > width)) widthPoints = PageTextWidth();

  std::vector<LayoutLine> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view piece = text.substr(start, end - start);
    start = end + 1;
    while (!piece.empty() && (piece.front() == u' ' || piece.front() == u'\t' || piece.front() == u'\r')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == u' ' || piece.back() == u'\t' || piece.back() == u'\r')) piece.remove_suffix(1);
    if (piece.empty()) {
      // Blank lines give no row, but the end must be tested here too, or a blank last line would
      // send the loop round again.
      if (end == text.size()) break;
      continue;
    }
    auto [runs, templates, fonts] = MakeHeadingRuns(piece, role, size, font, GetFontHeight(font));
    typeset::ComposeOptions params;
    params.measure = widthPoints;
    params.alignment = typeset::kAlignLeft;
    params.collapseSpaces = true;
    const auto rows = ComposeAtomRows(runs, params);
    for (size_t r = 0; r < rows->size(); ++r) {
      LayoutLine& line = lines.emplace_back();
      line.rectangle = {x, y, x + width, y + h};
      line.lineHeight = h;
      line.paragraphStyle = paragraphStyle;
      AtomRowToLine(*rows, r, runs, templates, fonts, x, y, h, line);
      // y is a local copy, so the caller learns the height used from the returned lines.
      y += h;
    }
    if (end == text.size()) break;
  }
  return lines;
}

}  // namespace blockview
