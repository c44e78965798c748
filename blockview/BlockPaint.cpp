// CBlockRenderer::Draw: the page-wide layers behind the cards, every laid-out
// block that meets the visible band with its card, controls, labels, rows or
// picture, the drag visuals, the add-block area, the page numbers and the
// sticky chapter line.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "blockview/BlockRenderer.h"
#include "blockview/CardTextColours.h"
#include "blockview/RendererUtilities.h"
#include "blockview/detail/PaintSupport.h"
#include "blockview/detail/ParagraphProfile.h"
#include "typeset/SystemFonts.h"

namespace blockview {

namespace {

using detail::Align;
using detail::Mix;
using detail::Rgb;

// The kinds whose cards get a tinted fill, a two-pixel frame in their own colour and a glow on
// both sides. GetLabelColours lists the same four kinds by hand, so a kind added here must be
// added there too, or labels are not checked against its glow.
bool IsPlanningKind(uint32_t kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 5; }

// Decides only the strength of the planning glow; a theme number not listed counts as light.
bool IsDark(int32_t theme) {
  return theme == 2 || theme == 3 || theme == 4 || theme == 7 || theme == 8 || theme == 9;
}

// Zero is also plain black in this packing, so callers test the kind before mixing the result in.
// Kind 4 has a tint but is no planning kind, so here it colours the drag ghost and not the card.
uint32_t KindTint(uint32_t kind) {
  switch (kind) {
    case 1: return Rgb(244, 224, 138);
    case 2: return Rgb(236, 188, 214);
    case 3: return Rgb(150, 211, 154);
    case 4: return Rgb(180, 210, 240);
    case 5: return Rgb(176, 206, 232);
    default: return 0;
  }
}

// Draw asks only for planning kinds, so the default blue is the frame of kind 5.
uint32_t KindFrame(uint32_t kind) {
  switch (kind) {
    case 1: return Rgb(214, 177, 62);
    case 2: return Rgb(201, 122, 168);
    case 3: return Rgb(88, 160, 101);
    default: return Rgb(70, 130, 200);
  }
}

// Decimal digits are ASCII, so widening each char by itself gives valid UTF-16.
std::u16string Decimal(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Red sits in the low byte: C8 is 200, and the two 28 bytes are 40 for green and blue.
constexpr uint32_t kDeleteRed = 0x2828C8;  // (200, 40, 40)

// Turns a content rectangle into a view rectangle when given scrollY: a card with its top at 500,
// scrolled by 300, is painted at 200. It works on a copy, so the stored layout keeps its content
// coordinates.
Rect Moved(Rect r, int32_t dy) {
  r.Offset(0, -dy);
  return r;
}

// A strip between x1 and x2 over the card's height, fading from nothing at
// `clearX` to the tint at alpha `alpha`.
void GlowStrip(cairo_t* cr, int32_t x1, int32_t x2, int32_t top, int32_t bottom, double clearX, double tintX,
               uint32_t tint, double alpha) {
  // A card that reaches the edge of the view leaves no room for a strip. The return comes before
  // the pattern is made, so there is nothing to release.
  if (x2 <= x1 || bottom <= top) return;
  // clearX may lie to the right of tintX: the strip on the right of a card runs its gradient from
  // the view's edge back to the card.
  cairo_pattern_t* gradient = cairo_pattern_create_linear(clearX, 0, tintX, 0);
  const double r = (tint & 0xFF) / 255.0, g = ((tint >> 8) & 0xFF) / 255.0, b = ((tint >> 16) & 0xFF) / 255.0;
  // Both stops carry the same colour, so only the opacity changes along the strip.
  cairo_pattern_add_color_stop_rgba(gradient, 0, r, g, b, 0);
  cairo_pattern_add_color_stop_rgba(gradient, 1, r, g, b, alpha);
  cairo_set_source(cr, gradient);
  cairo_rectangle(cr, x1, top, x2 - x1, bottom - top);
  cairo_fill(cr);
  // The context holds its own reference to its source, so this gives up only the one made here.
  cairo_pattern_destroy(gradient);
}

// The panel behind the selected chapter: the pane's colour a shade toward
// the middle, in the hue of the text.
uint32_t ChapterPanelFill(uint32_t window, uint32_t ink) {
  // A text colour with saturation under 0.15 is too grey for its hue to mean anything, so the
  // fixed hue 32 stands in. Only the hue is taken from the text; saturation and lightness are set
  // below.
  const Hsl back = RgbToHsl(window), hue = RgbToHsl(ink);
  Hsl fill{hue.s >= 0.15 ? hue.h : 32.0, 0, 0};
  // The step is 0.012 of lightness, up on a dark pane and down on a light one: 0.10 becomes 0.112
  // and 0.98 becomes 0.968.
  if (back.l < 0.5) {
    fill.s = 0.1;
    fill.l = std::min(1.0, back.l + 0.012);
  } else {
    fill.s = 0.2;
    fill.l = std::max(0.0, back.l - 0.012);
  }
  return HslToRgb(fill);
}

// The strength of the glow beside a planning block where it meets the card.
double PlanningGlowAlpha(int32_t theme) { return (IsDark(theme) ? 0x30 : 0x60) / 255.0; }

}  // namespace

// Collects the backgrounds a label beside a card can stand on, then adjusts each label colour
// against all of them, so that Draw can use one colour wherever the label falls.
CBlockRenderer::LabelColours CBlockRenderer::GetLabelColours() const {
  const uint32_t window = palette[0], accent = palette[5], ink = palette[10];
  LabelColours c;
  c.backs = {window, ChapterPanelFill(window, ink)};
  const double alpha = PlanningGlowAlpha(theme);
  // Works out as opaque colours what GlowStrip produces by blending at the card's edge. The list
  // must be complete before the first call of the lambda below, which reads it by reference.
  for (uint32_t kind : {1u, 2u, 3u, 5u}) c.backs.push_back(Mix(window, 1 - alpha, KindTint(kind), alpha));
  const auto readable = [&c](uint32_t colour) {
    // Twice round: a step for one background can undo another's.
    for (int pass = 0; pass < 2; ++pass)
      for (uint32_t back : c.backs) colour = ReadableOn(colour, back, kBodyTextContrast);
    return colour;
  };
  c.secondary = readable(palette[11]);
  c.accent = readable(accent);
  // One colour for each of H1, H2 and H3, fading toward the window by 0, 30 and 50 percent. The
  // contrast step runs after the mix, so it corrects the faded colour itself. Draw indexes this
  // with paragraphStyle - 1.
  c.headingMarks = {c.accent, readable(Mix(accent, 0.7, window, 0.3)), readable(Mix(accent, 0.5, window, 0.5))};
  return c;
}

// Paints back to front, so the order of the numbered steps decides what covers what. Layout
// rectangles are in content coordinates and must have scrollY taken off before painting, while
// viewRect is already in view coordinates.
void CBlockRenderer::Draw(cairo_t* cr) {
  if (!cr) return;
  // Made on the first draw and kept for later ones. It must exist before the text painter, which
  // is handed a reference to it.
  if (!paintResources) paintResources = std::make_shared<detail::PaintResources>();
  detail::TextPainter text(cr, *paintResources);
  cairo_save(cr);
  const uint32_t window = palette[0], panel = palette[1], selection = palette[2], border = palette[4],
                 accent = palette[5], ink = palette[10], secondary = palette[11];
  const LabelColours labels = GetLabelColours();
  // This theme gets idle drag handles and split and join buttons with more of the secondary colour
  // in them than the others.
  const bool darkSteel = theme == 2;
  // Pixel values at 96 dpi, scaled; 1-pixel lines stay one pixel.
  const int32_t dpi = ScreenDpi();
  const auto S = [dpi](int32_t pixels) { return ScaleForDpi(pixels, dpi); };
  const int32_t bandTop = viewRect.top, bandBottom = viewRect.bottom;
  // Looks at the vertical direction only, and a rectangle that just touches the band still counts
  // as inside.
  auto outsideBand = [&](const Rect& r) { return r.bottom - scrollY < bandTop || r.top - scrollY > bandBottom; };
  auto marked = [&](uint32_t id) { return selectedIds.count(id) != 0; };
  const uint32_t selectedId = book ? book->selectedBlockId : 0;

  // 1. Page-wide layers.
  detail::FillRect(cr, viewRect, window);
  // The steps below dereference the body, label and break fonts without testing them, so they are
  // made ready here. The bold label font is made only where it is needed.
  EnsureBodyFont();
  EnsureLabelFont();
  // Used for notes, heading marks and the plus sign of the add-block area. Its size is 14 points,
  // which is 19 pixels at 96 dpi, and the first face of the font set steps in when Georgia cannot
  // be loaded.
  if (!breakFont) {
    std::shared_ptr<const typeset::FontFace> face = typeset::LoadSystemFace(u"Georgia", false, false);
    if (!face) face = GetFontSet()->slots[0];
    breakFont = MakeScreenFont(std::move(face), u"Georgia", MulDiv(14, dpi, 72), 400, false, 0);
  }
  EnsureHeadingFonts();
  EnsureStyleFonts();

  if (!readingMode) {
    // The panel behind the selected chapter, from its header to the last
    // block of the chapter that shows a card.
    for (size_t i = 0; i < layouts.size(); ++i) {
      // The panel shows only while the header itself is the selected block, not when a block
      // inside the chapter is.
      if (!layouts[i].chapterHeader || layouts[i].blockId != selectedId) continue;
      size_t last = i;
      // Stops at the next header, and blocks with a card of no height do not stretch the panel. If
      // no block after the header shows a card, last stays at i and no panel is drawn.
      for (size_t j = i + 1; j < layouts.size() && !layouts[j].chapterHeader; ++j)
        if (layouts[j].card.Height() > 0) last = j;
      if (last > i) {
        const Rect& header = layouts[i].card;
        // Tested against the band as a whole, because a long panel can cross the view while its
        // header has scrolled out above it.
        const Rect panelRect =
            Moved({header.left, header.top, header.right, layouts[last].card.bottom + S(24)}, scrollY);
        if (!(panelRect.bottom < bandTop || panelRect.top > bandBottom))
          detail::RoundRect(cr, panelRect, S(16), ChapterPanelFill(window, ink), MakeStrongTint(panel, ink));
      }
      break;
    }
    // The glows go down before any card, so cards and labels painted in step 4 lie over them.
    for (const BlockLayout& layout : layouts) {
      if (!IsPlanningKind(layout.kind) || outsideBand(layout.card)) continue;
      const Rect card = Moved(layout.card, scrollY);
      const double alpha = PlanningGlowAlpha(theme);
      GlowStrip(cr, viewRect.left, card.left, card.top, card.bottom, viewRect.left, card.left, KindTint(layout.kind),
                alpha);
      GlowStrip(cr, card.right, viewRect.right, card.top, card.bottom, viewRect.right, card.right,
                KindTint(layout.kind), alpha);
    }
    // Drawn after the panel and the glows, which would otherwise cover it.
    detail::VerticalLine(cr, viewRect.left + S(25), viewRect.top, viewRect.bottom, Mix(window, 0.6, border, 0.4));
    if (!rearrangeMode && !selectedIds.empty()) {
      for (size_t i = 0; i < layouts.size(); ++i) {
        if (!marked(layouts[i].blockId)) continue;
        // The bar runs on to the top of the next card, so neighbouring marked blocks show one
        // unbroken bar. The last block has no next card and takes blockGap instead.
        const int32_t end = i + 1 < layouts.size() ? layouts[i + 1].card.top : layouts[i].card.bottom + blockGap;
        const Rect bar = Moved({viewRect.left, layouts[i].card.top, viewRect.left + S(6), end}, scrollY);
        // The bar needs its own band test, since it includes the gap under the card and can still
        // show when the card does not.
        if (bar.bottom < bandTop || bar.top > bandBottom) continue;
        detail::FillRect(cr, bar, accent);
      }
    }
  }

  // 2. Heat-map scale.
  uint32_t heatMax = 0;
  // Holds the largest number of versions beyond the first. It stays 0 when no block has two
  // versions, and then no heat bars are drawn.
  if (showHeatMap)
    for (const BlockLayout& layout : layouts)
      if (layout.versionCount >= 2) heatMax = std::max(heatMax, layout.versionCount - 1);

  // 3. Chapter entries by laid-out block: the list the chapter statistics
  // keep when it still matches the book, else one made now.
  std::vector<model::ChapterListEntry> madeList;
  // Points either at the stored list or at madeList, which is declared at this level so that it
  // outlives the drawing of the blocks.
  const std::vector<model::ChapterListEntry>* chapters = nullptr;
  // -1 marks a layout with no chapter entry; such a block gets neither a chapter header nor a
  // banner.
  std::vector<int64_t> entryOf(layouts.size(), -1);
  if (!readingMode && book) {
    chapters = &chapterStats.chapterList;
    if (chapterStats.chapterList.size() != book->blocks.size()) {
      madeList = model::BuildChapterList(model::BuildBlockOutline(*book));
      chapters = &madeList;
    }
    // Entry k belongs to book block k, so an index has to be within both lists.
    const size_t entries = std::min(chapters->size(), book->blocks.size());
    std::unordered_map<uint32_t, int64_t> byId;
    for (size_t i = 0; i < layouts.size(); ++i) {
      // Where layout i shows block i, the index is also the entry. After a gap the id decides: if
      // block 1 has no layout, layout 1 shows block 2 and entryOf[1] becomes 2.
      if (i < entries && book->blocks[i].id == layouts[i].blockId) {
        entryOf[i] = int64_t(i);
        continue;
      }
      // The map is built at the first mismatch only, so layouts in step with the book cost no
      // hashing.
      if (byId.empty())
        for (size_t k = 0; k < entries; ++k) byId.emplace(book->blocks[k].id, int64_t(k));
      if (auto it = byId.find(layouts[i].blockId); it != byId.end()) entryOf[i] = it->second;
    }
  }

  // 4. Blocks.
  for (size_t i = 0; i < layouts.size(); ++i) {
    const BlockLayout& layout = layouts[i];
    if (outsideBand(layout.card)) continue;
    if (readingMode && layout.card.Width() <= 0) continue;
    int32_t extentTop = 0, extentBottom = 0;
    // The card alone is not enough for this second test: labels, buttons and handles lie outside
    // it, so the block's whole extent over the full width of the view is tried.
    GetBlockExtent(layouts, i, contentHeight, extentTop, extentBottom);
    if (!detail::IsVisible(cr, {viewRect.left, extentTop - scrollY, viewRect.right, extentBottom - scrollY})) continue;
    const Rect card = Moved(layout.card, scrollY);
    const bool selected = layout.blockId == selectedId;
    const bool isMarked = marked(layout.blockId);
    // Only the selected block needs its book entry (the version badge).
    const BookBlock* block = selected && book ? book->FindBlock(layout.blockId) : nullptr;

    if (showHeatMap && !readingMode && heatMax > 0 && layout.versionCount >= 2 && !layout.chapterHeader) {
      // Runs from 0 for two versions to 1 for the highest count. If the highest is 5, heatMax is 4
      // and a block with 3 versions gets 1/3, which gives the colour (207, 138, 67). With heatMax
      // at 1 the divisor would be zero, hence the separate case.
      const double f = heatMax < 2 ? 0.0 : double(layout.versionCount - 2) / double(heatMax - 1);
      const uint32_t heat = Rgb(uint32_t(220 - 38 * f), uint32_t(180 - 126 * f), uint32_t(50 + 53 * f));
      detail::FillRect(cr, {card.right + S(8), card.top, card.right + S(16), card.bottom}, Mix(window, 0.4, heat, 0.6));
    }

    // Card colour.
    uint32_t C;
    // The colour is built in layers, and each later mix acts on the result so far: base, colour
    // tag, drag, delete flash. Selected and marked cards start from the selection colour and skip
    // the planning tint.
    if (selected || isMarked) {
      C = selection;
    } else {
      C = layout.chapterHeader ? MakeSoftTint(panel, ink) : panel;
      if (IsPlanningKind(layout.kind)) C = Mix(C, 0.86, KindTint(layout.kind), 0.14);
    }
    if (layout.colourTag != 0)
      C = selected || isMarked ? Mix(C, 0.84, layout.colourTag, 0.16) : Mix(C, 0.88, layout.colourTag, 0.12);
    // With selectionIndex at 1 or more, all marked blocks count as dragged along with the one
    // under the pointer.
    const bool beingDragged = rearrangeMode && draggedBlockId != 0 &&
                              (draggedBlockId == layout.blockId || (selectionIndex >= 1 && isMarked));
    if (beingDragged) {
      C = Mix(C, 0.7, window, 0.3);
      // A move adds palette[6] to the faded card; a copy leaves it out, because the block stays
      // where it is.
      if (!dragCopy) C = Mix(C, 0.7, palette[6], 0.3);
    }
    if (flashDeleteBlockId == layout.blockId || (flashDeleteSelection && isMarked))
      C = Mix(C, 0.6, Rgb(220, 60, 60), 0.4);
    // Throws away all the mixes above. C is also the background handed to the row and picture
    // drawing below, so it must match what is really behind them.
    if (readingMode) C = window;

    // Card shape.
    if (readingMode) {
      // In a joined paragraph the mark stands beside the rows of the selected
      // block's text, which may be a block that continues the paragraph.
      int32_t top = layout.card.top + S(2), bottom = layout.card.bottom - S(2);
      const bool joined = !layout.continuedText.empty() && RowsBlockOf(selectedId) == layout.blockId;
      // Narrows top and bottom from the whole card to the rows that belong to the selected block.
      if (joined) RowsOfJoinedBlock(layout, selectedId, top, bottom);
      if (selected || joined)
        detail::FillRect(cr, {card.left - S(14), top - scrollY, card.left - S(14) + S(3), bottom - scrollY}, accent);
    } else if (layout.breakRow) {
      // A break row has no fill of its own; a frame appears only when it is selected or marked.
      if (selected || isMarked) detail::FrameRect(cr, card, accent);
    } else if (layout.chapterHeader) {
      uint32_t edge = selected || isMarked ? accent : MakeStrongTint(panel, ink);
      // Set after the accent, so the delete flash wins on a selected header too.
      if (flashDeleteBlockId == layout.blockId) edge = kDeleteRed;
      DrawChapterCard(cr, card, C, edge);
    } else {
      detail::FillRect(cr, card, C);
      if (IsPlanningKind(layout.kind)) {
        // The frame keeps the colour of the kind even when selected; selection shows in the fill
        // alone.
        detail::FrameRect(cr, card, KindFrame(layout.kind), 2);
      } else {
        uint32_t edge = selected ? accent : border;
        if (flashDeleteBlockId == layout.blockId) edge = kDeleteRed;
        detail::FrameRect(cr, card, edge);
      }
    }

    if (manualSplitMode && !readingMode) {
      for (const SplitPoint& point : layout.splitPoints) {
        const Rect r = Moved(point.rectangle, scrollY);
        // A split point is recognised by its text offset together with the block id, since offsets
        // repeat from block to block.
        const bool hovered = textHoverBlockId == layout.blockId && textHoverItem == point.textOffset;
        const int32_t dash = S(hovered ? 10 : 8), thickness = S(hovered ? 4 : 3);
        const uint32_t colour = hovered ? accent : secondary;
        const int32_t yc = (r.top + r.bottom) / 2;
        const int32_t y0 = yc - thickness / 2;
        bool on = true;
        // Dashes alternate between the line colour and the panel colour, starting to the right of
        // the square handle drawn below. The last one is cut at the rectangle's right edge.
        for (int32_t x = r.left + S(12); x < r.right; x += dash, on = !on)
          detail::FillRect(cr, {x, y0, std::min(x + dash, r.right), y0 + thickness}, on ? colour : panel);
        detail::FillRect(cr, {r.left, yc - S(12) / 2, r.left + S(12), yc - S(12) / 2 + S(12)}, secondary);
      }
    }

    // Labels.
    const Rect label = Moved(layout.label, scrollY);
    if (!readingMode) {
      // The number is the place in the layout list. Chapter headers show none but still count, so
      // the block after a header in first place is numbered 2.
      if (!layout.chapterHeader)
        text.DrawAtTop(*labelFont, Decimal(i + 1), {viewRect.left + S(10), card.top, card.left - S(8), card.top + S(26)},
                       Align::kRight, labels.secondary);
      if (layout.structure == kStructurePageBreak || layout.structure == kStructureSceneBreak)
        DrawBreakRow(cr, layout.breakRow ? card : label, layout.structure);
      // Everything that indexes the chapter list below depends on this test, which covers a
      // missing list, a missing entry and an index past the end.
      const bool hasEntry = chapters && entryOf[i] >= 0 && size_t(entryOf[i]) < chapters->size();
      if (layout.chapterHeader && hasEntry) DrawChapterHeader(cr, layout, card, C, *chapters, size_t(entryOf[i]));
      if (!layout.note.empty())
        text.DrawAtBottom(*breakFont, layout.note, label, Align::kRight, labels.secondary, true);
      // Headers and breaks already have their own drawing above, so the banner is left to the
      // remaining blocks.
      if (hasEntry && !layout.chapterHeader && layout.structure != kStructurePageBreak &&
          layout.structure != kStructureSceneBreak) {
        const std::u16string banner =
            model::StructureBanner((*chapters)[size_t(entryOf[i])], layout.blockId == leadInBlockId);
        if (!banner.empty()) {
          EnsureLabelBoldFont();
          text.DrawAtBottom(*labelBoldFont, banner, label, Align::kLeft, labels.accent, true);
        }
      }
    }

    const uint32_t muted = MutedLabelColour();
    // Shared by the text and picture branches, which call it at different points. It draws upright
    // lines four scaled pixels apart in the gutter.
    auto dragHandle = [&] {
      if (!rearrangeMode || !(selected || isMarked)) return;
      const Rect gutter = Moved(layout.gutter, scrollY);
      int32_t bottom = gutter.bottom;
      // A marked block's handle reaches down to the next card, so the handles of a run of marked
      // blocks join up.
      if (isMarked && i + 1 < layouts.size()) bottom = layouts[i + 1].card.top - scrollY;
      // Hovering or dragging one marked block lights the handles of all of them, as they move
      // together.
      const bool hot = hoverDragHandleId == layout.blockId ||
                       (isMarked && (marked(hoverDragHandleId) || marked(draggedBlockId)));
      const uint32_t colour = hot ? accent
                                  : darkSteel ? Mix(window, 0.18, secondary, 0.82) : Mix(window, 0.45, secondary, 0.55);
      for (int32_t x = gutter.left + S(2); x <= gutter.right - S(2); x += S(4))
        detail::VerticalLine(cr, x, gutter.top, bottom, colour);
    };
    // Called for the selected block only. In hoverIds, slots 0 and 1 are the previous and next
    // version buttons, 2 is split, 3 is join and 4 is insert; each holds the id of the block whose
    // button is hovered.
    auto deleteAndInsert = [&] {
      EnsureLabelBoldFont();
      const ScreenFont& font = labelBoldFont ? *labelBoldFont : *labelFont;
      text.DrawInRect(font, u"x", Moved(layout.deleteButton, scrollY), Align::kCentre,
                      hoverDeleteBlockId == layout.blockId ? accent : muted);
      if (!layout.insert.IsEmpty())
        DrawPlusGlyph(cr, Moved(layout.insert, scrollY), hoverIds[4] == layout.blockId ? accent : muted);
    };

    if (layout.kind != kBlockPicture) {
      // The range test also guards the two lookups by paragraphStyle - 1, both of which have three
      // entries.
      if (layout.paragraphStyle >= 1 && layout.paragraphStyle <= 3) {
        static constexpr std::u16string_view kStyleNames[] = {u"H1", u"H2", u"H3"};
        text.DrawInRect(*breakFont, kStyleNames[layout.paragraphStyle - 1],
                        {viewRect.left + S(5), card.top, card.left - S(30), card.bottom}, Align::kRight,
                        labels.headingMarks[size_t(layout.paragraphStyle - 1)]);
      }
      dragHandle();
      // True when the live version is not the one being edited. The AI pill further down reads it
      // as well, to know whether the corner is taken.
      const bool versionBadge = !readingMode && selected && block && block->liveIndex != block->editIndex;
      if (!readingMode) {
        const uint32_t buttonIdle =
            darkSteel ? Mix(window, 0.35, secondary, 0.65) : Mix(window, 0.6, secondary, 0.4);
        if (layout.multiParagraph)
          DrawTriangleMarker(cr, Moved(layout.splitButton, scrollY), hoverIds[2] == layout.blockId ? accent : buttonIdle,
                             true);
        if (layout.canJoinNext)
          DrawTriangleMarker(cr, Moved(layout.joinButton, scrollY), hoverIds[3] == layout.blockId ? accent : buttonIdle,
                             false);
        Rect previous = Moved(layout.previousVersion, scrollY), number = Moved(layout.versionNumber, scrollY),
             next = Moved(layout.nextVersion, scrollY);
        // When the next block is selected and shows its version pills, they rise above its top
        // edge into the gap. This block's version controls move left by 45 scaled pixels to make
        // room.
        if (i + 1 < layouts.size() && layouts[i + 1].blockId == selectedId && book) {
          const BookBlock* nextBlock = book->FindBlock(layouts[i + 1].blockId);
          if (nextBlock && nextBlock->liveIndex != nextBlock->editIndex)
            for (Rect* r : {&previous, &number, &next}) r->Offset(-S(45), 0);
        }
        if (layout.hasPreviousVersion)
          DrawSideTriangleMarker(cr, {previous.left + S(2), previous.top + S(2), previous.right - S(2), previous.bottom - S(2)},
                                 hoverIds[0] == layout.blockId ? accent : muted, true);
        if (layout.hasNextVersion)
          DrawSideTriangleMarker(cr, {next.left + S(2), next.top + S(2), next.right - S(2), next.bottom - S(2)},
                                 hoverIds[1] == layout.blockId ? accent : muted, false);
        // Version indices count from zero and are shown from one.
        if (layout.versionCount >= 2)
          text.DrawInRect(*labelFont, Decimal(layout.liveIndex + 1), number, Align::kCentre, labels.secondary);
        if (selected) deleteAndInsert();
      }
      if (versionBadge) {
        const std::u16string liveText = Decimal(block->liveIndex + 1), editText = Decimal(block->editIndex + 1);
        const int32_t h = labelFont->TextHeight() + S(4);
        // The pills straddle the card's top edge, with about a third of their height above it.
        const int32_t top = card.top - h / 3;
        // Laid out from the right, since the widths depend on the digits: with the card's right
        // edge at 600 and a number 8 pixels wide, at 96 dpi the edit pill spans 578 to 596 and the
        // live pill ends at 576.
        const int32_t editRight = card.right - S(4);
        const Rect editPill{editRight - (labelFont->TextExtent(editText) + S(10)), top, editRight, top + h};
        const int32_t liveRight = editPill.left - S(2);
        const Rect livePill{liveRight - (labelFont->TextExtent(liveText) + S(10)), top, liveRight, top + h};
        const uint32_t liveFill = Mix(selection, 0.3, Rgb(190, 50, 50), 0.7);
        const uint32_t editFill = Mix(selection, 0.3, VersionColor(int64_t(block->editIndex)), 0.7);
        detail::RoundRect(cr, livePill, h, liveFill, liveFill);
        detail::RoundRect(cr, editPill, h, editFill, editFill);
        // Overlaps both pills by four scaled pixels and is painted after them, so it bridges the
        // gap and leads from the live version to the edited one.
        DrawSideTriangleMarker(cr, {livePill.right - S(4), top, editPill.left + S(4), top + h}, liveFill, false);
        const uint32_t white = Rgb(255, 255, 255);
        text.DrawInRect(*labelFont, liveText, {livePill.left + S(5), top, livePill.right - S(5), top + h}, Align::kCentre,
                        white);
        text.DrawInRect(*labelFont, editText, {editPill.left + S(5), top, editPill.right - S(5), top + h}, Align::kCentre,
                        white);
      }
      const bool busy = busyBlockId == layout.blockId;
      // A block being worked on wins over one with a result: the pill is in the accent colour
      // while busy and green afterwards.
      if (busy || std::find(resultBlockIds.begin(), resultBlockIds.end(), layout.blockId) != resultBlockIds.end()) {
        const int32_t h = labelFont->TextHeight() + S(4);
        // Steps left by 74 scaled pixels when the version pills hold the corner.
        const int32_t right = card.right - S(4) - (versionBadge ? S(74) : 0);
        const int32_t top = card.top - h / 3;
        const Rect pill{right - (labelFont->TextExtent(u"AI") + S(10)), top, right, top + h};
        const uint32_t fill = Mix(selection, 0.15, busy ? accent : Rgb(52, 140, 92), 0.85);
        detail::RoundRect(cr, pill, h, fill, fill);
        text.DrawInRect(*labelFont, u"AI", {pill.left + S(5), top, pill.right - S(5), top + h}, Align::kCentre,
                        Rgb(255, 255, 255));
      }
      // Save and restore keep the row clip from affecting what is drawn next.
      cairo_save(cr);
      // On a card the clip is inset by two scaled pixels so that rows cannot paint over the frame.
      // Reading mode has no frame, and there the clip is six wider on each side.
      const Rect clip = readingMode ? Rect{card.left - S(6), card.top, card.right + S(6), card.bottom}
                                    : Rect{card.left + S(2), card.top + S(2), card.right - S(2), card.bottom - S(2)};
      // A card narrower or lower than its insets would give a negative size; clamping to zero
      // makes the clip empty instead.
      cairo_rectangle(cr, clip.left, clip.top, std::max(0, clip.Width()), std::max(0, clip.Height()));
      cairo_clip(cr);
      // The animated block keeps its card and controls, but its rows are left out here.
      if (animatedBlockId != layout.blockId) DrawBlockRows(cr, layout, C);
      cairo_restore(cr);
    } else {
      const auto found = pictureCache.find(layout.blockId);
      cairo_surface_t* surface = found != pictureCache.end() && found->second.bitmap
                                     ? paintResources->PictureSurface(layout.blockId, found->second.bitmap)
                                     : nullptr;
      if (surface && layout.pictureWidth > 0 && layout.pictureHeight > 0) {
        const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
        // The division is between integers, so the picture starts on a whole pixel: 101 spare
        // pixels leave 50 on the left.
        const double x = card.left + (card.Width() - layout.pictureWidth) / 2;
        cairo_save(cr);
        // The move comes before the scale, so the offset is in view pixels. After both, one unit
        // is one bitmap pixel: a bitmap 800 wide shown at 200 gets a factor of 0.25.
        cairo_translate(cr, x, card.top + cardPadding);
        cairo_scale(cr, double(layout.pictureWidth) / w, double(layout.pictureHeight) / h);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
        // Edge pixels repeat outwards so the smoothing does not fade them.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
        cairo_restore(cr);
      } else if (layout.pictureDue && layout.pictureWidth > 0 && layout.pictureHeight > 0) {
        // The place the thumbnail will fill, a shade off the card.
        const int32_t x = card.left + (card.Width() - layout.pictureWidth) / 2;
        const int32_t y = card.top + cardPadding;
        detail::FillRect(cr, {x, y, x + layout.pictureWidth, y + layout.pictureHeight},
                         Mix(C, 0.9, MissingPictureTextColour(palette, C), 0.1));
      } else {
        // Reached when there is no usable surface and no thumbnail is due, or when the picture has
        // no size.
        text.DrawInRect(*bodyFont, u"[ No Image ]", card, Align::kCentre, MissingPictureTextColour(palette, C));
      }
      // Comes after the picture, so the controls are not covered by it.
      if (selected) deleteAndInsert();
      dragHandle();
    }
  }

  // 5. Drop line.
  if (dropIndex >= 0 && size_t(dropIndex) <= layouts.size()) {
    // dropIndex names a gap, from 0 above the first block to layouts.size() below the last. With
    // five blocks, index 2 puts the line halfway between the bottom of card 1 and the top of card
    // 2, counting from zero. All cases give a content y, which is scrolled afterwards.
    int32_t y;
    if (layouts.empty())
      y = 12;  // raw
    else if (dropIndex == 0)
      y = layouts.front().card.top - S(3);
    else if (size_t(dropIndex) < layouts.size())
      y = (layouts[size_t(dropIndex) - 1].card.bottom + layouts[size_t(dropIndex)].card.top) / 2;
    else
      y = layouts.back().card.bottom +
          (readingMode ? EmToPixels(detail::FindParagraphProfile(ParagraphProfileKey()).spacingAfter) : blockGap) / 2;
    y -= scrollY;
    // For a copy the line starts further right, at 20, which leaves room for the plus square that
    // spans 2 to 18.
    detail::FillRect(cr, {viewRect.left + S(dragCopy ? 20 : 4), y, viewRect.right - (rightMargin + S(12)), y + S(2)},
                     dropInvalid ? kDeleteRed : accent);
    if (dragCopy) {
      const Rect square{viewRect.left + S(2), y - S(8), viewRect.left + S(18), y + S(8)};
      detail::FillRect(cr, square, accent);
      text.DrawInRect(*labelFont, u"+", square, Align::kCentre, Rgb(255, 255, 255));
    }
  }

  // 6. Add-block area.
  if (!readingMode && !addBlockRect.IsEmpty() && !outsideBand(addBlockRect)) {
    const Rect area = Moved(addBlockRect, scrollY);
    // Pressed is tested first because the pointer is usually over the area as well.
    if (addBlockPressed)
      detail::FillRect(cr, area, Mix(window, 0.6, selection, 0.4));
    else if (hoverAddBlock)
      detail::FillRect(cr, area, Mix(window, 0.85, selection, 0.15));
    const uint32_t colour = hoverAddBlock || addBlockPressed ? accent : border;
    detail::DottedFrame(cr, area, colour, 1);
    text.DrawInRect(*breakFont, u"+", area, Align::kCentre, colour);
  }

  // 7. Drag ghost.
  if (rearrangeMode && draggedBlockId != 0) {
    // The dragged block may have no layout, and then no ghost is drawn.
    if (const BlockLayout* dragged = FindLayout(draggedBlockId)) {
      // dragY is a content y; the ghost is painted where it shows.
      const int32_t dy = dragY - scrollY - dragged->card.top;
      // With dragY 900, scrollY 600 and a card top of 700, dy is -400 and the ghost's top lands at
      // 300. The text rectangles below take the same offset, so the words keep their places within
      // the card.
      Rect ghost = dragged->card;
      ghost.Offset(0, dy);
      // One shadow for each further block, three at most. The farthest is painted first, so nearer
      // ones and then the ghost overlap it.
      for (int32_t n = std::min(selectionIndex, 3); n >= 1; --n) {
        Rect shadow = ghost;
        shadow.Offset(S(6) * n, -S(5) * n);
        detail::FillRect(cr, shadow, Mix(selection, 0.6, window, 0.4));
        detail::DottedFrame(cr, shadow, accent, 2);
      }
      // Repeats the selected card's mixing, with a slightly stronger kind tint, so the ghost
      // resembles the block it stands for.
      uint32_t fill = dragged->kind == 0 ? selection : Mix(selection, 0.82, KindTint(dragged->kind), 0.18);
      if (dragged->colourTag != 0) fill = Mix(fill, 0.84, dragged->colourTag, 0.16);
      detail::FillRect(cr, ghost, fill);
      for (const LayoutLine& row : dragged->rows) {
        for (const LineAtom& atom : row.atoms) {
          if (atom.kind == 3 || atom.text.empty()) continue;
          Rect r = atom.rectangle;
          r.Offset(0, dy);
          if (r.bottom < bandTop || r.top > bandBottom) continue;
          // Ghost text is drawn in the body font and the plain text colour, whatever style the
          // block has.
          text.DrawInRect(*bodyFont, atom.text, r, Align::kLeft, ink);
        }
      }
      detail::DottedFrame(cr, ghost, accent, 2);
    }
  }

  // 8. Page numbers and the sticky chapter line.
  DrawPageNumbers(cr);
  // Comes last so that the chapter line stays on top of cards scrolling under it and of the drag
  // ghost.
  DrawStickyChapterLine(cr);
  // Pairs with the save at the top. The only return in this method comes before that save, so an
  // early exit added in between would have to restore first.
  cairo_restore(cr);
}

}  // namespace blockview
