// The recipe canvas without a window: the palette tiles and step cards laid
// out for a client size, the drop zone, the two scroll bars, hit tests,
// slider values, drop positions and wheel steps.
//
// Sizes are device pixels; the metrics carry the dpi that scales the 96-dpi
// constants, and the window hands in the wrapped heights of its texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/AgentRecipe.h"
#include "agents/StepFieldRows.h"

namespace agents {

// The fonts of the canvas: card titles, rows and in-place edits, small texts.
enum class AgentCanvasFont { Title, Row, Small };

// Height in pixels of `text` word-wrapped to `width` in `font`.
using AgentWrappedHeight = std::function<int(AgentCanvasFont font, std::u16string_view text, int width)>;

struct AgentCanvasMetrics {
  int dpi = 96;
  int rowUnit = 25;
  int paletteWidth = 100;
  int topMargin = 24;
  int paletteInset = 8;
  int columnGap = 30;
  int paletteBarWidth = 10;
  int cardBarWidth = 14;
  int rightReserve = 24;

  // The eight values scaled from 96 dpi.
  static AgentCanvasMetrics ForDpi(int dpi);
  // A 96-dpi size at this dpi, rounded to nearest.
  int Scale(int value) const;
};

enum class AgentCanvasHitKind : int32_t {
  None = 0,
  PaletteItem = 1,
  Card = 2,
  CardDoubleClick = 3,
  ToggleExpand = 4,
  Field = 5,
};

struct AgentRecipeCanvasHit {
  AgentCanvasHitKind kind = AgentCanvasHitKind::None;
  int32_t stepIndex = -1;
  int32_t stepType = 0;
  StepFieldPart part = StepFieldPart::None;
  int32_t value = -1;
  bool fromEdit = false;
  std::u16string editText;
  bool onHeader = false;
};

struct AgentPaletteItem {
  AgentStepType type = AgentStepType::Note;
  CanvasRect tile;
  CanvasRect glyph;
  CanvasRect caption;
  std::u16string captionText;
};

struct AgentStepCard {
  int32_t stepIndex = 0;
  bool expanded = false;
  CanvasRect card;
  CanvasRect header;
  CanvasRect title;
  CanvasRect toggle;
  CanvasRect badge;
  std::u16string titleText;
  std::vector<StepFieldRow> rows;  // empty when collapsed
};

struct AgentCanvasScrollBar {
  CanvasRect track;
  CanvasRect thumb;  // empty when the content fits
  bool shown = false;
};

struct AgentCanvasLayout {
  bool laidOut = false;  // false with no recipe or an empty client area
  CanvasRect client;
  std::vector<AgentPaletteItem> palette;
  std::vector<AgentStepCard> cards;
  CanvasRect dropZone;
  int paletteContentHeight = 0;
  int cardContentHeight = 0;
  int cardsLeft = 0;  // the cards column's left edge
};

// The palette's fixed order of step types.
const std::vector<AgentStepType>& AgentPaletteOrder();

AgentCanvasLayout LayoutAgentRecipeCanvas(const AgentRecipe* recipe, const CanvasRect& client, int cardScroll,
                                          int paletteScroll, const AgentCanvasMetrics& metrics,
                                          const AgentWrappedHeight& wrappedHeight);

// The largest scroll offsets of the two columns for the layout's client.
int MaxCardScroll(const AgentCanvasLayout& layout);
int MaxPaletteScroll(const AgentCanvasLayout& layout);

// The scroll bars; their tracks are fixed, a thumb exists only while the
// column's content is taller than the client.
AgentCanvasScrollBar PaletteScrollBar(const AgentCanvasLayout& layout, int paletteScroll,
                                      const AgentCanvasMetrics& metrics);
AgentCanvasScrollBar CardScrollBar(const AgentCanvasLayout& layout, int cardScroll,
                                   const AgentCanvasMetrics& metrics);
// The scroll offset while a thumb is dragged `dy` pixels from where it was
// grabbed at `startScroll`.
int ThumbDragScroll(const AgentCanvasScrollBar& bar, int startScroll, int maxScroll, int dy);

// The value a slider row gives at x: min + (max - min) × the share of the
// control's width left of x, rounded, clamped to the range.
int32_t SliderValueAt(const StepFieldRow& row, int x);

AgentRecipeCanvasHit HitTestAgentRecipeCanvas(const AgentCanvasLayout& layout, int x, int y);

// Whether x lies in the column a dragged tile drops into.
bool InDropColumn(const AgentCanvasLayout& layout, int x, const AgentCanvasMetrics& metrics);
// Where a tile released at (x, y) is inserted: the first card whose middle
// lies below y, else the card count; -1 outside the drop column.
int DropIndexAt(const AgentCanvasLayout& layout, int x, int y, const AgentCanvasMetrics& metrics);
// How far the cards scroll while a tile is dragged at y near the top
// (negative) or bottom (positive) of the client; 0 elsewhere.
int DragAutoScroll(const AgentCanvasLayout& layout, int x, int y, const AgentCanvasMetrics& metrics);

// One wheel event of `delta` (120 a notch, positive away from the user):
// the remainder collects partial notches (reset when the direction turns)
// and each whole notch scrolls 48 pixels. Returns the scroll change.
int WheelScrollStep(int& remainder, int delta);

}  // namespace agents
