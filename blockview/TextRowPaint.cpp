// The rows of one card: fonts per atom, the find and selection highlight,
// word-diff backgrounds and strike lines, table grids, rules, page-break
// rows and drop caps; text drawn from the typesetter's shaped glyphs where
// the layout kept them, else shaped again from the atom's text.
#include <algorithm>
#include <cmath>

#include "blockview/BlockRenderer.h"
#include "blockview/detail/PaintSupport.h"

namespace blockview {

namespace {

using detail::Mix;

// Atoms of kind 2 and 3 get no word number. DrawBlockRows numbers the atoms that pass this test
// from 0, and highlightFirst and highlightLast are compared with those numbers.
bool IsWordAtom(const LineAtom& atom) { return atom.kind != 2 && atom.kind != 3; }

// Halves away from zero, as the layout rounds pixel sizes.
int32_t RoundSize(float size) { return int32_t(std::lround(size)); }

bool IsPlanningKind(uint32_t kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 5; }

}  // namespace

// Draws the glyphs kept by the layout at their exact size and position. False comes back before
// anything is drawn when a font, face or resource is missing, or afterwards when cairo reports an
// error; DrawBlockRows then takes its whole-pixel route.
bool CBlockRenderer::DrawAtomGlyphRun(cairo_t* cr, const LineAtom& atom, std::span<const AtomGlyph> glyphs,
                                      const Rect& moved, uint32_t colour) {
  const ScreenFont* font = FindFontByHandle(atom.fontHandle);
  if (!paintResources || glyphs.empty() || !font) return false;
  const auto set = GetFontSet();
  // Goes on only when the slot resolves to itself, so a substituted slot is left to the caller's
  // fallback.
  if (set->ResolveSlot(atom.styleSlot) != atom.styleSlot) return false;
  const typeset::FontFace& face = set->Face(atom.styleSlot);
  const double em = atom.pixelSize > 0 ? double(atom.pixelSize) : double(GetFontHeight(font));
  if (!paintResources->fonts->FontFor(face, em)) return false;
  // `moved` already has the scroll taken off. The text height is centred in the box and the ascent
  // leads down to the baseline: top 100, box 30, text 20 and ascent 15 give 100 + 5 + 15 = 120.
  // The x comes from floatStartX, which needs no offset because scrolling is vertical only.
  const double y = moved.top + (moved.Height() - font->TextHeight()) / 2 + font->ascent;
  detail::TextPainter(cr, *paintResources).DrawGlyphs(face, em, glyphs, false, atom.floatStartX, y, colour);
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

void CBlockRenderer::DrawDropCapOutline(cairo_t* cr, const LineAtom& atom, const Rect& rect) {
  if (atom.text.empty() || !paintResources) return;
  std::shared_ptr<const typeset::FontFace> face;
  // Values 0 to 2 pick shipped display faces 3 to 5; other values use the face that slot 0
  // resolves to.
  if (atom.dropCapFace >= 0 && atom.dropCapFace <= 2) {
    face = GetShippedDisplayFace(3 + atom.dropCapFace);
  } else {
    const auto set = GetFontSet();
    face = set->slots[set->ResolveSlot(0)];
  }
  if (!face || face->Metrics().unitsPerEm == 0) return;
  // The letter's baseline sits at the cell ascent below the layout box's
  // top, which the layout placed at dy minus that ascent.
  ScreenFont letter;
  letter.face = face;
  // The cell height is a whole number of at least 1, while the exact size is still passed to the
  // draw call: 47.6 gives a height of 48 and draws at 47.6.
  letter.height = std::max(1, int32_t(std::lround(atom.dropCapSize)));
  detail::TextPainter(cr, *paintResources)
      .DrawAtBaseline(letter, atom.text, rect.left + atom.dropCapDx, rect.top + atom.dropCapDy, palette[10],
                      atom.dropCapSize);
}

// Tries three looks in order: the outline letter when the layout gave a size, a plate bitmap
// scaled to the box, and last a filled box with the letter in `colour`. The outline case returns
// even when DrawDropCapOutline found no face to draw with.
void CBlockRenderer::DrawDropCap(cairo_t* cr, const LineAtom& atom, const Rect& rect, uint32_t colour) {
  if (!paintResources) paintResources = std::make_shared<detail::PaintResources>();
  if (atom.dropCapSize > 0) {
    DrawDropCapOutline(cr, atom, rect);
    return;
  }
  if (!atom.text.empty() && rect.Width() > 0 && rect.Height() > 0) {
    const char16_t letter = atom.text[0];
    // The top two bits of the wrapped 32-bit product give a variant from 0 to 3, so a letter keeps
    // its variant on each repaint: 'A' (65) gives 0 and 'B' (66) gives 3.
    const int variant = int((uint32_t(letter) * 0x9E3779B1u) >> 30);
    cairo_surface_t* plate = typeset::RenderDropCapBitmap(paintResources->plates, letter, variant, palette[10], colour,
                                                          rect.Width(), rect.Height());
    if (plate) {
      const int w = cairo_image_surface_get_width(plate), h = cairo_image_surface_get_height(plate);
      // The size is a divisor in the scale below, so an empty plate falls through to the filled
      // box.
      if (w > 0 && h > 0) {
        cairo_save(cr);
        cairo_translate(cr, rect.left, rect.top);
        cairo_scale(cr, double(rect.Width()) / w, double(rect.Height()) / h);
        cairo_set_source_surface(cr, plate, 0, 0);
        // Nearest sampling keeps the plate's pixels hard-edged when its size differs from the box.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        return;
      }
    }
  }
  EnsureDropCapFont();
  const int32_t grow = ScaleForDpi(3);
  detail::FillRect(cr, {rect.left - grow, rect.top, rect.right + grow, rect.bottom}, palette[10]);
  detail::TextPainter(cr, *paintResources).DrawInRect(*dropCapFont, atom.text, rect, detail::Align::kCentre, colour);
}

// Paints the rows from top to bottom, shifted up by scrollY. `C` is the colour that tints are
// mixed with and that drop caps receive. The running word number must advance alike for painted
// and skipped rows, or the highlight would land on other words.
void CBlockRenderer::DrawBlockRows(cairo_t* cr, const BlockLayout& layout, uint32_t C) {
  if (!paintResources) paintResources = std::make_shared<detail::PaintResources>();
  detail::TextPainter text(cr, *paintResources);
  const uint32_t ink = palette[10];
  EnsureBodyFont();
  EnsureHeadingFonts();
  EnsureStyleFonts();
  const ScreenFont* blockFont = FontForParagraphStyle(int32_t(layout.paragraphStyle));

  // A collapsed block of these kinds shows just the first atom of its first row and returns before
  // any highlight, diff or table painting.
  if (IsPlanningKind(layout.kind) && !layout.expanded) {
    if (layout.rows.empty() || layout.rows.front().atoms.empty()) return;
    Rect row = layout.rows.front().rectangle;
    row.Offset(0, -scrollY);
    text.DrawInRect(*blockFont, layout.rows.front().atoms.front().text, row, detail::Align::kLeft, ink, true);
    return;
  }

  const bool darkSteel = theme == 2;
  const bool highlighting = highlightBlockId == layout.blockId && highlightFirst >= 0 && highlightLast >= 0;
  // The ends may come in either order: first 7 and last 4 highlight words 4 to 7.
  const int32_t lowWord = std::min(highlightFirst, highlightLast), highWord = std::max(highlightFirst, highlightLast);
  auto inRange = [&](int32_t word) { return highlighting && word >= lowWord && word <= highWord; };
  int32_t wordIndex = 0;
  const int32_t dpi = ScreenDpi();
  const int32_t widen = ScaleForDpi(4, dpi), pageBreakGap = ScaleForDpi(6, dpi);

  for (const LayoutLine& row : layout.rows) {
    Rect band = row.rectangle;
    // Atoms can reach outside their row's rectangle, so the visibility test uses the union of
    // both. Testing the row alone could drop an overhanging atom that is still on screen.
    for (const LineAtom& atom : row.atoms) {
      if (atom.rectangle.IsEmpty()) continue;
      band.left = std::min(band.left, atom.rectangle.left);
      band.top = std::min(band.top, atom.rectangle.top);
      band.right = std::max(band.right, atom.rectangle.right);
      band.bottom = std::max(band.bottom, atom.rectangle.bottom);
    }
    band = {band.left - widen, band.top - scrollY - widen, band.right + widen, band.bottom - scrollY + widen};
    if (!detail::IsVisible(cr, band)) {
      // Words of a skipped row still count. Page-break rows are left out because their painted
      // path also leaves before the atom loop.
      if (!row.pageBreakRow)
        wordIndex += int32_t(std::count_if(row.atoms.begin(), row.atoms.end(), IsWordAtom));
      continue;
    }
    Rect rowRect = row.rectangle;
    rowRect.Offset(0, -scrollY);

    if (row.rule) {
      detail::FillRect(cr,
                       {row.ruleStartX, row.ruleY - scrollY, row.ruleEndX,
                        row.ruleY - scrollY + int32_t(std::max<uint32_t>(1, row.ruleThickness))},
                       ink);
      continue;
    }
    if (row.pageBreakRow) {
      EnsureLabelFont();
      const uint32_t colour = Mix(C, 0.3, ink, 0.7);
      const int32_t m = (rowRect.top + rowRect.bottom) / 2;
      const std::u16string_view label = u"Page break";
      const int32_t w = labelFont->TextExtent(label);
      const int32_t textLeft = (rowRect.left + rowRect.right - w) / 2;
      // The lines stop a gap short of the centred label. In a row from 0 to 400, a label 60 wide
      // with a gap of 6 starts at 170, so the lines run 0 to 164 and 236 to 400. The max and min
      // shrink them to nothing when the label fills the row.
      detail::HorizontalLine(cr, rowRect.left, std::max(rowRect.left, textLeft - pageBreakGap), m, colour);
      detail::HorizontalLine(cr, std::min(textLeft + w + pageBreakGap, rowRect.right), rowRect.right, m, colour);
      text.Draw(*labelFont, label, textLeft, m - labelFont->TextHeight() / 2, colour);
      continue;
    }
    if (row.tableRow) {
      if (row.tableHeaderRow) detail::FillRect(cr, rowRect, Mix(C, 0.92, ink, 0.08));
      const uint32_t grid = Mix(C, 0.74, ink, 0.26);
      for (int32_t edge : row.columnEdges) detail::VerticalLine(cr, edge, rowRect.top, rowRect.bottom + 1, grid);
      // Just the first table row draws its top line; a later row relies on the bottom line of the
      // row above.
      if (row.firstTableRow) detail::HorizontalLine(cr, rowRect.left, rowRect.right, rowRect.top, grid);
      detail::HorizontalLine(cr, rowRect.left, rowRect.right + 1, rowRect.bottom, grid);
    }

    for (size_t k = 0; k < row.atoms.size(); ++k) {
      const LineAtom& atom = row.atoms[k];
      Rect A = atom.rectangle;
      A.Offset(0, -scrollY);
      const bool word = IsWordAtom(atom);
      const bool highlighted = word && inRange(wordIndex);
      const uint32_t wordInk = highlighted ? highlightText : ink;

      if (highlighted) {
        Rect mark{A.left, A.top + 1, A.right, A.bottom - 1};
        size_t next = k + 1;
        while (next < row.atoms.size() && row.atoms[next].kind == 2) ++next;
        // Kind 2 atoms carry no number, so the next word is wordIndex + 1. If it is highlighted
        // too, the mark runs up to its left edge and the gap between them is filled.
        if (next < row.atoms.size() && row.atoms[next].kind != 3 && inRange(wordIndex + 1))
          mark.right = row.atoms[next].rectangle.left;
        detail::FillRect(cr, mark, highlightFill);
      }
      const Rect grown{A.left - 1, A.top - 1, A.right + 1, A.bottom + 1};
      if (word && (atom.diffStatus == 1 || atom.diffStatus == 2)) {
        const uint32_t tint = atom.diffStatus == 2 ? palette[7] : palette[6];
        detail::FillRect(cr, grown, darkSteel ? Mix(C, 0.40, tint, 0.60) : Mix(C, 0.26, tint, 0.74));
      } else if (word && atom.changed) {
        detail::FillRect(cr, grown, darkSteel ? Mix(C, 0.34, palette[6], 0.66) : Mix(C, 0.18, palette[6], 0.82));
      }

      if (atom.dropCap) {
        DrawDropCap(cr, atom, A, C);
      } else {
        const ScreenFont* F = nullptr;
        // The first match wins: a row with its own paragraph style ignores the atom's code, bold
        // and italic flags. The block's style comes last, and numbered headings use style 0 there.
        if (row.paragraphStyle != 0)
          F = FontForParagraphStyle(row.paragraphStyle);
        else if (atom.code)
          F = codeFont.get();
        else if (atom.bold && atom.italic)
          F = boldItalicFont.get();
        else if (atom.bold)
          F = boldFont.get();
        else if (atom.italic)
          F = italicFont.get();
        else
          F = FontForParagraphStyle(layout.numberedHeading ? 0 : int32_t(layout.paragraphStyle));
        const std::span<const AtomGlyph> glyphs = row.GlyphsOf(atom);
        const ScreenFont* glyphFont = glyphs.empty() ? nullptr : FindFontByHandle(atom.fontHandle);
        if (glyphFont) {
          if (!DrawAtomGlyphRun(cr, atom, glyphs, A, wordInk)) {
            const ScreenFont& metrics = *glyphFont;
            // A separate size is fetched when the rounded pixel size differs from the font's
            // height: 15.6 rounds to 16, so a font of height 16 is used as it is and one of 18 is
            // replaced.
            const int32_t wanted = RoundSize(atom.pixelSize);
            const ScreenFont* sized =
                atom.pixelSize > 0 && wanted != GetFontHeight(glyphFont) ? GetSizedFont(wanted, atom.styleSlot) : nullptr;
            const auto set = GetFontSet();
            const typeset::FontFace& face = set->Face(atom.styleSlot);
            const double top = A.top + (A.Height() - metrics.TextHeight()) / 2;
            text.DrawGlyphs(face, GetFontHeight(sized ? sized : glyphFont), glyphs, true, A.left, top + metrics.ascent,
                            wordInk);
          }
        } else if (F) {
          // `shown` may be a view into this string, so the string has to live until the drawing
          // below is done.
          const std::u16string capitalised = atom.capitals ? AtomDisplayText(atom) : std::u16string();
          const std::u16string_view shown = atom.capitals ? std::u16string_view(capitalised) : atom.text;
          const int32_t wanted = RoundSize(atom.pixelSize);
          const ScreenFont* sized =
              atom.pixelSize > 0 && wanted != GetFontHeight(F) ? GetSizedFont(wanted, atom.styleSlot) : nullptr;
          // A resized font is set on the baseline of `F`, so it stays level with neighbours drawn
          // in `F` itself.
          if (sized)
            text.DrawAtBaseline(*sized, shown, A.left, A.top + (A.Height() - F->TextHeight()) / 2 + F->ascent, wordInk);
          else
            text.DrawInRect(*F, shown, A, detail::Align::kLeft, wordInk);
        }
      }

      // The red diff line sits lower than an ordinary strike: in a box 30 high it is 19 pixels
      // down instead of 15. It wins over the strike flag.
      if (atom.diffStatus == 1)
        detail::HorizontalLine(cr, A.left, A.right, A.top + int32_t(1.3 * (A.Height() / 2)), detail::Rgb(255, 0, 0));
      else if (atom.strike && atom.kind != 3)
        detail::HorizontalLine(cr, A.left, A.right, A.top + A.Height() / 2, wordInk);
      if (word) ++wordIndex;
    }
  }
}

}  // namespace blockview
