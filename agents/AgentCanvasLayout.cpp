// Layout, scroll bars and hit tests of the recipe canvas.
#include "agents/AgentCanvasLayout.h"

#include <algorithm>
#include <cmath>

namespace agents {
namespace {

// The band at the top and bottom of the client in which a dragged tile
// scrolls the cards (unscaled, as the scroll steps are).
constexpr int kAutoScrollBand = 36;

// Fills the control and button rectangles from the row's rowRect, so that rectangle must be set
// first. A kind that does not assign one of them leaves it as it was, and HitTestAgentRecipeCanvas
// later tests both.
void PlaceRowControls(StepFieldRow& row, const AgentCanvasMetrics& m) {
  const CanvasRect r = row.rowRect;
  const int l = r.left, t = r.top, rt = r.right, b = r.bottom;
  switch (row.kind) {
    case StepFieldRowKind::Toggle: row.controlRect = {rt - m.Scale(72), t + m.Scale(4), rt - m.Scale(10), b - m.Scale(4)}; break;
    case StepFieldRowKind::Slider:
    case StepFieldRowKind::TextField: {
      // The control is at most 106 wide and at least 40 at 96 dpi, and in between it starts 96
      // from the row's left. A row from 0 to 300 gives max(96, 184) = 184, so the control spans
      // 184 to 290; a row from 0 to 120 gives min(96, 70) = 70, so it spans 70 to 110.
      const int left = std::min(std::max(l + m.Scale(96), rt - m.Scale(116)), rt - m.Scale(50));
      row.controlRect = {left, t + m.Scale(4), rt - m.Scale(10), b - m.Scale(4)};
      break;
    }
    case StepFieldRowKind::Choice: {
      // The same rule with a wider range: 158 at most and 72 at least at 96 dpi.
      const int left = std::min(std::max(l + m.Scale(96), rt - m.Scale(168)), rt - m.Scale(82));
      row.controlRect = {left, t + m.Scale(4), rt - m.Scale(10), b - m.Scale(4)};
      break;
    }
    case StepFieldRowKind::TextBox:
      row.controlRect = {l + m.Scale(10), t + m.Scale(22), rt - m.Scale(10), b - m.Scale(8)};
      // The button sits inside the text box's own rectangle, which is why the hit test has to try
      // buttons before controls.
      row.buttonRect = {rt - m.Scale(72), b - m.Scale(29), rt - m.Scale(14), b - m.Scale(12)};
      row.buttonPart = row.part == StepFieldPart::SystemPrompt ? StepFieldPart::EditSystemPrompt : StepFieldPart::EditPrompt;
      break;
    case StepFieldRowKind::NoteText:
      // The button lies in the last row unit of the row, which RowHeight adds below the note text
      // for it.
      row.buttonRect = {rt - m.Scale(72), b - m.Scale(21), rt - m.Scale(10), b - m.Scale(4)};
      row.buttonPart = StepFieldPart::EditNote;
      break;
    case StepFieldRowKind::Explanation: break;
  }
}

int RowHeight(const StepFieldRow& row, int wrapWidth, const AgentCanvasMetrics& m, const AgentWrappedHeight& wrapped) {
  switch (row.kind) {
    case StepFieldRowKind::Explanation:
      if (row.valueText.empty()) return row.rowCount * m.rowUnit;
      return std::max(m.rowUnit, wrapped(AgentCanvasFont::Small, row.valueText, wrapWidth) + m.Scale(6));
    case StepFieldRowKind::NoteText: {
      const int h = row.valueText.empty() ? m.rowUnit : wrapped(AgentCanvasFont::Row, row.valueText, wrapWidth);
      // The text part is held between 50 and 200 at 96 dpi, then one row unit is added for the
      // button. A wrapped height of 120 gives 130 + 25 = 155, an empty note gives 50 + 25 = 75,
      // and a height of 400 gives 200 + 25 = 225.
      return std::min(m.Scale(200), std::max(m.Scale(50), h + m.Scale(10))) + m.rowUnit;
    }
    default: return row.rowCount * m.rowUnit;
  }
}

// The thumb takes the share of the track that the client takes of the content, and its free travel
// maps linearly to the scroll range. With a track of 400, a client of 500, content of 1000 and a
// scroll of 250, the thumb is 200 high and starts 200 * 250 / 500 = 100 below the track's top.
AgentCanvasScrollBar MakeScrollBar(const CanvasRect& track, int clientHeight, int contentHeight, int scroll) {
  AgentCanvasScrollBar bar;
  bar.track = track;
  // Content taller than the client also means that range below is above zero, so the division by
  // it is defined.
  bar.shown = contentHeight > clientHeight && clientHeight > 0;
  if (!bar.shown) return bar;
  const int trackHeight = track.Height();
  // The product is taken in 64 bits so that tall content cannot overflow it. The minimum of 20 is
  // in device pixels and does not grow with the dpi.
  const int thumbHeight =
      std::max(20, static_cast<int>(static_cast<int64_t>(trackHeight) * clientHeight / contentHeight));
  const int range = contentHeight - clientHeight;
  const int top = track.top + static_cast<int>(static_cast<int64_t>(trackHeight - thumbHeight) *
                                               std::clamp(scroll, 0, range) / range);
  bar.thumb = {track.left, top, track.right, top + thumbHeight};
  return bar;
}

}  // namespace

AgentCanvasMetrics AgentCanvasMetrics::ForDpi(int dpi) {
  AgentCanvasMetrics m;
  // Must be set before the sizes below, because Scale reads it. A zero or negative dpi counts as
  // 96.
  m.dpi = dpi > 0 ? dpi : 96;
  m.rowUnit = m.Scale(25);
  m.paletteWidth = m.Scale(100);
  m.topMargin = m.Scale(24);
  m.paletteInset = m.Scale(8);
  m.columnGap = m.Scale(30);
  m.paletteBarWidth = m.Scale(10);
  m.cardBarWidth = m.Scale(14);
  m.rightReserve = m.Scale(24);
  return m;
}

int AgentCanvasMetrics::Scale(int value) const {
  // Halves round away from zero: 25 at 144 dpi is 37.5 and becomes 38.
  return static_cast<int>(std::lround(static_cast<double>(value) * dpi / 96.0));
}

// A step type missing from this list gets no palette tile. The list must not be empty, since the
// layout reads the last tile it produced.
const std::vector<AgentStepType>& AgentPaletteOrder() {
  static const std::vector<AgentStepType> order = {
      AgentStepType::Note,           AgentStepType::SaveIncremental, AgentStepType::SetActiveVariation,
      AgentStepType::Collapse,       AgentStepType::AddSummaryPoints, AgentStepType::SplitParagraphs,
      AgentStepType::AiLoopText,     AgentStepType::AiLoopSummarize};
  return order;
}

// Rectangles come out in client coordinates with the scroll offsets already subtracted, so hit
// tests need no offset of their own. The offsets are used as given; limiting them to MaxCardScroll
// and MaxPaletteScroll is left to the caller.
AgentCanvasLayout LayoutAgentRecipeCanvas(const AgentRecipe* recipe, const CanvasRect& client, int cardScroll,
                                          int paletteScroll, const AgentCanvasMetrics& m,
                                          const AgentWrappedHeight& wrapped) {
  AgentCanvasLayout layout;
  layout.client = client;
  if (!recipe || client.IsEmpty()) return layout;
  layout.laidOut = true;
  const int L = client.left, T = client.top, R = client.right;

  // Palette column.
  const int paletteRight = L + m.paletteInset + m.paletteWidth;
  int tileTop = T + m.topMargin + m.Scale(8) - paletteScroll;
  for (AgentStepType type : AgentPaletteOrder()) {
    AgentPaletteItem item;
    item.type = type;
    item.captionText = AgentStepDisplayName(type);
    item.tile = {L + m.paletteInset + m.Scale(6), tileTop, paletteRight - m.Scale(6), tileTop + 3 * m.rowUnit};
    const CanvasRect& t = item.tile;
    int captionHeight = wrapped(AgentCanvasFont::Small, item.captionText, std::max(20, t.Width() - m.Scale(16)));
    // The caption is capped at two row units and then raised to at least 24 scaled pixels, which
    // keeps it in the lower part of the tile.
    captionHeight = std::max(m.Scale(24), std::min(captionHeight, 2 * m.rowUnit));
    item.caption = {t.left + m.Scale(8), t.bottom - m.Scale(6) - captionHeight, t.right - m.Scale(8), t.bottom - m.Scale(6)};
    // The glyph ends 6 above the caption but keeps a minimum height. In a 75 pixel tile at 96 dpi,
    // a 24 pixel caption starts at 45 and the glyph ends at 39.
    const int glyphBottom = std::max(item.caption.top - m.Scale(6), t.top + m.Scale(26));
    item.glyph = {t.left + m.Scale(10), t.top + m.Scale(8), t.right - m.Scale(10), glyphBottom};
    layout.palette.push_back(item);
    tileTop = t.bottom + m.Scale(8);
  }
  // Adding the scroll back makes the height independent of the current offset. At 96 dpi the eight
  // tiles end at 688 when unscrolled, which gives 688 + 8 + 24 = 720 at any scroll.
  layout.paletteContentHeight = layout.palette.back().tile.bottom + m.Scale(8) - T + m.topMargin + paletteScroll;

  // Cards column.
  layout.cardsLeft = paletteRight + m.columnGap;
  // The space to the right of the cards holds their scroll bar. At 96 dpi a client 800 wide has
  // cardsLeft 138 and cards 800 - 138 - 24 - 14 - 1 = 623 wide; narrow clients stop at 140 and the
  // cards then run past the edge.
  const int cardWidth = std::max(140, R - layout.cardsLeft - m.rightReserve - m.cardBarWidth - 1);
  const int wrapWidth = std::max(40, cardWidth - 40);
  int cardTop = T + m.topMargin - cardScroll;
  for (size_t i = 0; i < recipe->steps.size(); ++i) {
    const AgentRecipeStep& step = recipe->steps[i];
    AgentStepCard card;
    card.stepIndex = static_cast<int32_t>(i);
    card.expanded = step.expanded;
    card.titleText = AgentStepDisplayName(step.type);
    const int left = layout.cardsLeft, right = layout.cardsLeft + cardWidth;
    card.header = {left, cardTop, right, cardTop + m.rowUnit};
    const CanvasRect& h = card.header;
    card.toggle = {h.right - m.Scale(34), h.top + m.Scale(4), h.right - m.Scale(10), h.bottom - m.Scale(4)};
    const int badgeTop = h.top + (h.Height() - m.Scale(18)) / 2;
    card.badge = {h.left + m.Scale(12), badgeTop, h.left + m.Scale(12) + m.Scale(50), badgeTop + m.Scale(18)};
    card.title = {h.left + m.Scale(12) + m.Scale(54), h.top, card.toggle.left - m.Scale(8), h.bottom};
    int bottom = h.bottom;
    if (step.expanded) {
      card.rows = BuildStepFieldRows(step);
      int rowTop = h.bottom + m.Scale(10);
      for (StepFieldRow& row : card.rows) {
        // The height has to be known first, because PlaceRowControls anchors its rectangles to the
        // bottom of the finished rowRect.
        const int height = RowHeight(row, wrapWidth, m, wrapped);
        row.rowRect = {left + m.Scale(10), rowTop, right - m.Scale(10), rowTop + height};
        PlaceRowControls(row, m);
        rowTop += height;
      }
      bottom = rowTop + m.Scale(10);
    }
    card.card = {left, cardTop, right, bottom};
    layout.cards.push_back(std::move(card));
    cardTop = bottom + m.Scale(12);
  }
  // cardTop already includes the gap below the last card, so with cards present the content ends
  // exactly at the bottom of the drop zone.
  layout.cardContentHeight = cardTop - T + cardScroll + 2 * m.rowUnit;
  if (layout.cards.empty()) {
    layout.dropZone = {L + m.Scale(25) + m.paletteWidth + m.topMargin, T + m.topMargin, R - m.topMargin,
                       T + m.topMargin + 2 * m.rowUnit};
  } else {
    const CanvasRect& last = layout.cards.back().card;
    layout.dropZone = {last.left, last.bottom + m.Scale(12), last.right, last.bottom + m.Scale(12) + 2 * m.rowUnit};
  }
  return layout;
}

int MaxCardScroll(const AgentCanvasLayout& layout) {
  return std::max(0, layout.cardContentHeight - layout.client.Height());
}

int MaxPaletteScroll(const AgentCanvasLayout& layout) {
  return std::max(0, layout.paletteContentHeight - layout.client.Height());
}

AgentCanvasScrollBar PaletteScrollBar(const AgentCanvasLayout& layout, int paletteScroll, const AgentCanvasMetrics& m) {
  const CanvasRect& c = layout.client;
  const int left = c.left + m.paletteInset + m.paletteWidth + m.Scale(2);
  return MakeScrollBar({left, c.top + m.Scale(16), left + m.paletteBarWidth, c.bottom - m.Scale(16)}, c.Height(),
                       layout.paletteContentHeight, paletteScroll);
}

AgentCanvasScrollBar CardScrollBar(const AgentCanvasLayout& layout, int cardScroll, const AgentCanvasMetrics& m) {
  const CanvasRect& c = layout.client;
  return MakeScrollBar({c.right - m.Scale(4) - m.cardBarWidth, c.top + m.Scale(10), c.right - m.Scale(4),
                        c.bottom - m.Scale(10)},
                       c.Height(), layout.cardContentHeight, cardScroll);
}

// Reverses the mapping of MakeScrollBar: with 200 pixels of free travel and a maximum scroll of
// 500, a dy of 50 adds 125. Because dy counts from the grab point and not from the last mouse
// move, truncation does not build up during a drag.
int ThumbDragScroll(const AgentCanvasScrollBar& bar, int startScroll, int maxScroll, int dy) {
  const int free = bar.track.Height() - bar.thumb.Height();
  if (free <= 0 || maxScroll <= 0) return std::clamp(startScroll, 0, std::max(0, maxScroll));
  const int64_t moved = static_cast<int64_t>(maxScroll) * dy / free;
  return static_cast<int>(std::clamp<int64_t>(startScroll + moved, 0, maxScroll));
}

// The row's minimum must not exceed its maximum, as std::clamp requires. An x beyond either end of
// the control gives that end's value. For a range of 1 to 9 and a control 80 wide, 30 pixels in
// gives 1 + 8 * 0.375 = 4.
int32_t SliderValueAt(const StepFieldRow& row, int x) {
  const int width = row.controlRect.Width();
  if (width <= 0) return row.minimum;
  const double share = static_cast<double>(std::clamp(x - row.controlRect.left, 0, width)) / width;
  const auto value = static_cast<int32_t>(std::lround(row.minimum + (row.maximum - row.minimum) * share));
  return std::clamp(value, row.minimum, row.maximum);
}

// The first match wins: palette tiles, then the card under the point, and in it the header, the
// rows and finally the card body. A point elsewhere, the drop zone included, gives kind None.
AgentRecipeCanvasHit HitTestAgentRecipeCanvas(const AgentCanvasLayout& layout, int x, int y) {
  AgentRecipeCanvasHit hit;
  if (!layout.laidOut) return hit;
  for (const AgentPaletteItem& item : layout.palette) {
    if (item.tile.Contains(x, y)) {
      hit.kind = AgentCanvasHitKind::PaletteItem;
      hit.stepType = static_cast<int32_t>(item.type);
      return hit;
    }
  }
  for (const AgentStepCard& card : layout.cards) {
    if (!card.card.Contains(x, y)) continue;
    hit.stepIndex = card.stepIndex;
    if (card.header.Contains(x, y)) {
      hit.kind = card.toggle.Contains(x, y) ? AgentCanvasHitKind::ToggleExpand : AgentCanvasHitKind::Card;
      hit.onHeader = true;
      return hit;
    }
    for (const StepFieldRow& row : card.rows) {
      // A disabled row is passed over, so a click on its control counts as a click on the card
      // body.
      if (!row.enabled) continue;
      if (row.buttonRect.Contains(x, y)) {
        hit.kind = AgentCanvasHitKind::Field;
        hit.part = row.buttonPart;
        return hit;
      }
      if (row.controlRect.Contains(x, y)) {
        hit.kind = AgentCanvasHitKind::Field;
        hit.part = row.part;
        if (row.kind == StepFieldRowKind::Slider) hit.value = SliderValueAt(row, x);
        return hit;
      }
    }
    hit.kind = AgentCanvasHitKind::Card;
    return hit;
  }
  return hit;
}

bool InDropColumn(const AgentCanvasLayout& layout, int x, const AgentCanvasMetrics& m) {
  return layout.laidOut && x >= layout.cardsLeft && x < layout.client.right - m.topMargin;
}

int DropIndexAt(const AgentCanvasLayout& layout, int x, int y, const AgentCanvasMetrics& m) {
  if (!InDropColumn(layout, x, m)) return -1;
  for (size_t i = 0; i < layout.cards.size(); ++i) {
    const CanvasRect& c = layout.cards[i].card;
    // The comparison is strict, so a point exactly on a middle goes after that card. With cards at
    // 24 to 49 and 61 to 86 the middles are 36 and 73: y 30 gives 0, y 36 gives 1 and y 80 gives
    // 2.
    if ((c.top + c.bottom) / 2 > y) return static_cast<int>(i);
  }
  return static_cast<int>(layout.cards.size());
}

int DragAutoScroll(const AgentCanvasLayout& layout, int x, int y, const AgentCanvasMetrics& m) {
  if (!InDropColumn(layout, x, m)) return 0;
  // Half the depth into the band, held to 4 to 24 pixels. At 10 below the client's top the depth
  // is 26 and the step 13; dragging far outside the client reaches 24.
  const auto step = [](int depth) { return std::clamp(depth / 2, 4, 24); };
  if (y < layout.client.top + kAutoScrollBand) return -step(layout.client.top + kAutoScrollBand - y);
  if (y > layout.client.bottom - kAutoScrollBand) return step(y - (layout.client.bottom - kAutoScrollBand));
  return 0;
}

int WheelScrollStep(int& remainder, int delta) {
  if ((remainder > 0 && delta < 0) || (remainder < 0 && delta > 0)) remainder = 0;
  remainder += delta;
  // Division truncates toward zero, so the rest keeps its sign. Three deltas of 50 collect 150,
  // which returns -48 and leaves 30; a following -120 first drops the 30 and returns 48.
  const int notches = remainder / 120;
  remainder -= notches * 120;
  return -notches * 48;
}

}  // namespace agents
