// Chapter header cards, break rows and the sticky chapter line at the top of
// the view, with the hit test of the line's zones.
#include <algorithm>

#include "blockview/BlockRenderer.h"
#include "blockview/CardTextColours.h"
#include "blockview/RendererUtilities.h"
#include "blockview/detail/PaintSupport.h"
#include "model/ChapterHeadings.h"

namespace blockview {

namespace {

using detail::Align;
using detail::Mix;

// Paints chapter cards, break rows and the chapter line kept at the top of the view, and tells
// which zone of that line a point lies in. DrawStickyChapterLine clears headerRects and the two
// header block ids, then fills them only when it does paint the line, so HitStickyChapterLine
// answers from the last painting. The zone numbers 2 to 4 that the hit test returns are the same
// ones the painter compares with headerHoverZone.
bool IsDark(int32_t theme) {
  return theme == 2 || theme == 3 || theme == 4 || theme == 7 || theme == 8 || theme == 9;
}

// 1234567 as "1,234,567".
std::u16string Grouped(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::u16string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come, this one included, are a multiple of three:
    // for 1234567 that is at i = 1 (six left) and i = 4 (three left). The test i > 0 keeps 123456
    // from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += u',';
    out += char16_t(digits[i]);
  }
  return out;
}

std::u16string Decimal(int64_t value) {
  // Widening char by char is enough, since std::to_string gives only ASCII digits and perhaps a
  // minus sign.
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

Rect Intersect(const Rect& a, const Rect& b) {
  const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet give crossed edges here; a default Rect is returned in their
  // place.
  return r.IsEmpty() ? Rect{} : r;
}

bool Contains(const Rect& r, int32_t x, int32_t y) {
  // The right and bottom edges are outside, so two zones that share an edge never both claim a
  // pixel.
  return !r.IsEmpty() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The subdued words of a chapter's card and sticky line (counts, heading):
// the text colour taken most of the way to the secondary text, darkened (or
// lightened) where that would read below body-text contrast on `back`, as
// on the selected card of some themes.
uint32_t SubduedTextOn(const PaletteColours& palette, uint32_t back) {
  return ReadableOn(Mix(palette[10], 0.35, palette[11], 0.65), back, kBodyTextContrast);
}

}  // namespace

// Only the top corners stay round. A rounded box of height 2 * r + 2 (18 pixels when r is 8) is
// drawn first, then a square fill from r below the top covers its lower half and straight lines
// complete the sides and the bottom.
void DrawChapterCard(cairo_t* cr, const Rect& rect, uint32_t fill, uint32_t border) {
  const int32_t r = ScaleForDpi(8);
  detail::RoundRect(cr, {rect.left, rect.top, rect.right, std::min(rect.top + 2 * r + 2, rect.bottom)}, 2 * r, fill,
                    border);
  // A card no taller than r has no straight part; the rounded box, already cut at the card's
  // bottom, is all there is.
  if (rect.top + r >= rect.bottom) return;
  detail::FillRect(cr, {rect.left + 1, rect.top + r, rect.right - 1, rect.bottom - 1}, fill);
  detail::VerticalLine(cr, rect.left, rect.top + r, rect.bottom, border);
  detail::VerticalLine(cr, rect.right - 1, rect.top + r, rect.bottom, border);
  detail::HorizontalLine(cr, rect.left, rect.right, rect.bottom - 1, border);
}

void CBlockRenderer::DrawBreakRow(cairo_t* cr, const Rect& rect, uint8_t structure) {
  if (!breakFont || !paintResources) return;
  std::u16string_view label = u"*  *  *";
  // A page break is worded under every house style; other structures show the stars unless
  // sceneBreak is 1.
  if (structure == kStructurePageBreak)
    label = u"page break";
  else if (houseStyle.sceneBreak == 1)
    label = u"scene break";
  const int32_t w = breakFont->TextExtent(label);
  const int32_t left = (rect.left + rect.right) / 2 - w / 2;
  const int32_t c = (rect.top + rect.bottom) / 2;
  // Only a worded label gets a line on either side, ending 8 scaled pixels short of the text so
  // that it does not run into it.
  if (label != u"*  *  *") {
    detail::HorizontalLine(cr, rect.left + ScaleForDpi(24), left - ScaleForDpi(8), c, palette[4]);
    detail::HorizontalLine(cr, left + w + ScaleForDpi(8), rect.right - ScaleForDpi(24), c, palette[4]);
  }
  detail::TextPainter(cr, *paintResources).Draw(*breakFont, label, left, c - breakFont->TextHeight() / 2, palette[11]);
}

void CBlockRenderer::DrawChapterHeader(cairo_t* cr, const BlockLayout& layout, const Rect& card, uint32_t cardColour,
                                       const std::vector<model::ChapterListEntry>& entries, size_t entryIndex) {
  if (entryIndex >= entries.size() || !paintResources) return;
  const model::ChapterListEntry& entry = entries[entryIndex];
  detail::TextPainter text(cr, *paintResources);
  // The boxes in `layout` belong to the place where the card was laid out, and dy carries them to
  // where it is painted now. With layout.card.top at 500 and card.top at 120, dy is -380 and a
  // title box at 540 is drawn at 160.
  const int32_t dy = card.top - layout.card.top;
  auto moved = [dy](Rect r) {
    r.Offset(0, dy);
    return r;
  };
  const uint32_t ink = palette[10], subdued = Mix(ink, 0.35, palette[11], 0.65);
  // The label, title and italic fonts are dereferenced below without a test, so they have to be
  // made first. The bold label font is made only for a numbered chapter, the one case that uses
  // it.
  EnsureLabelFont();
  EnsureHeadingFonts();
  EnsureStyleFonts();

  if (entry.number > 0) {
    EnsureLabelBoldFont();
    const BadgeColours colours = ChapterBadgeColours(palette);
    const Rect badge = moved(layout.badge);
    detail::RoundRect(cr, badge, ScaleForDpi(8), colours.fill, colours.fill);
    text.DrawInRect(*labelBoldFont, Decimal(entry.number), badge, Align::kCentre, colours.text);
  }
  text.DrawWrapped(*titleFont, layout.title, moved(layout.titleBox), ink);
  if (!layout.subtitle.empty()) text.DrawWrapped(*italicFont, layout.subtitle, moved(layout.subtitleBox), ink);

  std::u16string stats = u"Empty";
  // The header block belongs to its own chapter's group, so a count of one is treated as a chapter
  // with nothing in it. It also means that "blocks" never needs a singular, unlike words and
  // images.
  if (auto it = chapterStats.counts.find(layout.blockId); it != chapterStats.counts.end() && it->second.blocks > 1) {
    const ChapterCounts& counts = it->second;
    stats = Grouped(counts.blocks) + u" blocks  \u00B7  " + Grouped(counts.words) + (counts.words == 1 ? u" word" : u" words");
    if (counts.pictures != 0)
      stats += u"  \u00B7  " + Grouped(counts.pictures) + (counts.pictures == 1 ? u" image" : u" images");
  }
  std::u16string_view warning;
  // An open book's own print style decides the numbering; the house style serves only when there
  // is no book.
  const uint8_t numbering = book ? book->printStyle.numbering : houseStyle.numbering;
  const model::ChapterHeading heading = model::FormatChapterHeading(layout.shownText, entry.number, numbering);
  // At most one warning is shown. A heading that comes out wholly empty is reported first; the
  // other needs a non-zero numbering, a positive chapter number and a numberLabel in the list
  // entry.
  if (heading.numberLabel.empty() && heading.title.empty() && heading.extraLines.empty())
    warning = u"No title";
  else if (numbering != 0 && entry.number > 0 && !entry.numberLabel.empty())
    warning = u"Title already starts with a number";
  const Rect statsLine = moved(layout.statsLine);
  text.DrawInRect(*labelFont, stats, statsLine, Align::kLeft, SubduedTextOn(palette, cardColour));
  if (!warning.empty()) {
    // The warning's own dot follows the statistics after two blanks; its
    // orange is darkened (or lightened) just enough to be read on the card.
    const int32_t w = labelFont->TextExtent(stats + u"  ");
    text.DrawInRect(*labelFont, std::u16string(u"\u00B7  ") + std::u16string(warning),
                    {statsLine.left + w, statsLine.top, statsLine.right, statsLine.bottom}, Align::kLeft,
                    ReadableOn(Mix(ink, 0.35, detail::Rgb(214, 120, 40), 0.65), cardColour, kBodyTextContrast), true);
  }
  const std::u16string ellipsis = u"\u22EF";
  const ScreenFont& symbolFont = breakFont->face->GlyphIndex(0x22EF) != 0 ? *breakFont : *labelFont;
  text.DrawInRect(symbolFont, ellipsis, moved(layout.chapterButton), Align::kCentre, subdued);
}

void CBlockRenderer::DrawStickyChapterLine(cairo_t* cr) {
  // Cleared before the early returns, so that a line which is not painted leaves no zones to hit
  // and no block ids from an earlier painting.
  headerRects = {};
  headerChapterBlockId = headerJumpBlockId = 0;
  const std::vector<StickyChapterEntry>& starts = chapterStats.stickyChapters;
  if (!stickyChapterLine || readingMode || starts.empty() || !paintResources) return;
  // Pixel values at 96 dpi, scaled; 1-pixel lines stay one pixel.
  const int32_t dpi = ScreenDpi();
  const auto S = [dpi](int32_t pixels) { return ScaleForDpi(pixels, dpi); };
  const int32_t h = S(28);
  const int32_t y0 = scrollY;

  auto findLayout = [&](uint64_t outlineIndex, uint32_t blockId) -> const BlockLayout* {
    // The index is tried first because it is quick; comparing the id catches an index gone stale,
    // and the search by id takes over.
    if (outlineIndex < layouts.size() && layouts[outlineIndex].blockId == blockId) return &layouts[outlineIndex];
    return FindLayout(blockId);
  };

  // The chapter whose header has scrolled above the view top, unless the
  // next one is about to arrive or a chapter between is not laid out.
  const BlockLayout* chapter = nullptr;
  size_t chosen = 0;
  bool gap = false;
  int32_t nextTop = INT32_MAX;
  // Starts are walked in book order, up to the first one at or below the view top. One without a
  // layout sets gap and a later one above the top clears it, so gap survives only when the unknown
  // start comes after the chosen chapter.
  for (size_t k = 0; k < starts.size(); ++k) {
    const BlockLayout* found = findLayout(starts[k].outlineIndex, starts[k].blockId);
    if (!found) {
      gap = true;
      continue;
    }
    if (found->card.top >= y0) {
      nextTop = found->card.top;
      break;
    }
    chapter = found;
    chosen = k;
    gap = false;
  }
  // At 96 dpi with scrollY 1000, a next card at 1020 hides the line and one at 1028 does not. The
  // subtraction is in 64 bits because nextTop stays INT32_MAX when no start follows, and taking a
  // negative scroll position from that would overflow 32 bits.
  if (!chapter || gap || starts[chosen].titlePage || int64_t(nextTop) - y0 < h) return;

  const StickyHeadingEntry* heading = nullptr;
  // There is no break, so the last heading of the chosen chapter that qualifies wins. The limit is
  // the line's lower edge, not the view top, since a heading that reaches it is already going
  // under the line.
  for (const StickyHeadingEntry& entry : chapterStats.stickyHeadings) {
    if (entry.chapterEntryIndex != int64_t(chosen)) continue;
    const BlockLayout* found = findLayout(entry.outlineIndex, entry.blockId);
    if (found && found->card.top < y0 + h) heading = &entry;
  }

  EnsureLabelFont();
  if (!headerFont) headerFont = MakeInterfaceFont(MulDiv(labelPointSize, dpi, 72), 600);
  const uint32_t ink = palette[10], subdued = Mix(ink, 0.35, palette[11], 0.65);
  const bool selected = book && book->selectedBlockId == chapter->blockId;
  const uint32_t background = selected ? palette[2] : MakeSoftTint(palette[1], ink);
  const uint32_t edge = selected ? palette[5] : MakeStrongTint(palette[1], ink);
  // Card tops are document positions, compared with scrollY above; from here on vertical positions
  // come from viewRect.
  const Rect B{viewRect.left, viewRect.top, chapter->card.right, viewRect.top + h};

  cairo_pattern_t* shadow = cairo_pattern_create_linear(0, B.bottom - 1, 0, B.bottom + S(6));
  // The shadow starts at 90 of 255 on a dark theme and 45 on a light one, and fades to nothing at
  // its lower end.
  cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, (IsDark(theme) ? 0x5A : 0x2D) / 255.0);
  cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0);
  cairo_set_source(cr, shadow);
  cairo_rectangle(cr, B.left, B.bottom, B.Width(), S(6));
  cairo_fill(cr);
  cairo_pattern_destroy(shadow);
  detail::FillRect(cr, B, background);
  detail::HorizontalLine(cr, B.left, B.right, B.bottom - 1, edge);

  detail::TextPainter text(cr, *paintResources);
  const int32_t yc = (B.top + B.bottom - 1) / 2;
  const int32_t startX = chapter->card.left + S(10);
  int32_t x = startX;
  const Rect button{B.right - S(28), B.top, B.right, B.bottom - 1};
  const StickyChapterEntry& start = starts[chosen];
  int32_t pillAdvance = 0;
  std::u16string number;
  if (start.chapterNumber >= 1) {
    number = Decimal(start.chapterNumber);
    pillAdvance = headerFont->TextExtent(number) + S(12) + S(8);
  }
  // The number's badge and the button have their room set aside first; title and heading share
  // what is left, which may be zero but never negative.
  const int32_t available = std::max(0, button.left - S(4) - pillAdvance - x);
  const std::u16string_view separator = u"  \u203A  ";
  const int32_t T = headerFont->TextExtent(start.caption);
  const int32_t P = labelFont->TextExtent(separator);
  const int32_t Hd = heading ? labelFont->TextExtent(heading->text) : 0;
  int32_t titleWidth = 0, headingWidth = 0;
  // A heading needs the whole title to fit and then 40 scaled pixels, or its own width if less.
  // With 300 available, a separator of 20 and a title of 200, 80 are left and a heading of 150 is
  // cut to 80. With a title of 250 only 30 are left, and the title stands alone.
  if (heading && available - P - T >= std::min(S(40), Hd)) {
    titleWidth = T;
    headingWidth = std::min(available - P - T, Hd);
  } else {
    // A title too wide is cut to the room there is, but dropped when that is under 40 scaled
    // pixels.
    titleWidth = T <= available ? T : available >= S(40) ? available : 0;
  }

  if (!number.empty()) {
    const int32_t pillHeight = std::min(headerFont->TextHeight() + S(4), h - S(10));
    const int32_t top = yc - pillHeight / 2;
    const Rect pill{x, top, x + headerFont->TextExtent(number) + S(12), top + pillHeight};
    const BadgeColours colours = ChapterBadgeColours(palette);
    detail::RoundRect(cr, pill, S(6), colours.fill, colours.fill);
    text.DrawInRect(*headerFont, number, pill, Align::kCentre, colours.text);
    x += pillAdvance;
  }
  auto underline = [&](const ScreenFont& font, int32_t left, int32_t width) {
    detail::HorizontalLine(cr, left, left + width, yc + font.TextHeight() / 2, ink);
  };
  if (titleWidth > 0) {
    text.DrawInRect(*headerFont, start.caption, {x, B.top, x + titleWidth, B.bottom - 1}, Align::kLeft, ink, true);
    if (headerHoverZone == 2) underline(*headerFont, x, std::min(titleWidth, T));
    x += titleWidth;
  }
  const int32_t titleEnd = x;
  Rect headingBox;
  if (headingWidth > 0) {
    const uint32_t headingColour = SubduedTextOn(palette, background);
    text.DrawInRect(*labelFont, separator, {x, B.top, x + P, B.bottom - 1}, Align::kLeft, headingColour, true);
    x += P;
    headingBox = {x, B.top, x + headingWidth, B.bottom - 1};
    text.DrawInRect(*labelFont, heading->text, headingBox, Align::kLeft, headingColour, true);
    if (headerHoverZone == 3) underline(*labelFont, x, headingWidth);
    x += headingWidth;
  }
  // Glyph index 0 means the face lacks the character, so the triangle then comes from the label
  // font.
  const ScreenFont& symbolFont = breakFont && breakFont->face->GlyphIndex(0x25C2) != 0 ? *breakFont : *labelFont;
  text.DrawInRect(symbolFont, u"\u25C2", button, Align::kCentre, headerHoverZone == 4 ? ink : subdued);

  headerRects[0] = Intersect(B, viewRect);
  // The title's zone starts at startX and so takes in the number's badge. It ends before the
  // separator, where a hit counts as the line in general, zone 1.
  headerRects[1] = Intersect({startX, B.top, titleEnd, B.bottom}, headerRects[0]);
  headerRects[2] = Intersect(headingBox, headerRects[0]);
  headerRects[3] = Intersect(button, headerRects[0]);
  headerChapterBlockId = chapter->blockId;
  // Zero tells that no heading was shown, even if one was found but had no room.
  headerJumpBlockId = headingWidth > 0 ? heading->blockId : 0;
}

int32_t CBlockRenderer::HitStickyChapterLine(int32_t x, int32_t y) const {
  // The two flags are tested again because headerRects keeps the zones of the last painting until
  // the next one.
  if (!stickyChapterLine || readingMode || !Contains(headerRects[0], x, y)) return 0;
  // Entry n of headerRects is zone n + 1. The parts are tested before falling back to 1, since
  // they all lie inside the whole line.
  if (Contains(headerRects[3], x, y)) return 4;
  if (Contains(headerRects[2], x, y)) return 3;
  if (Contains(headerRects[1], x, y)) return 2;
  return 1;
}

}  // namespace blockview
