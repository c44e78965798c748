// How the recipe canvas draws itself with Cairo: palette tiles, step cards
// with their field rows, the drop zone and insertion line of a palette drag,
// the drag ghost and the two scroll bars. No window is needed, so tests
// paint into an image surface.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "agents/AgentCanvasLayout.h"
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/TextMeasurer.h"
#include "ui/Theme.h"

namespace appui {

// The palette and the three fonts of the canvas (in-place edits use the row
// font).
struct AgentCanvasStyle {
  ::ui::ThemeIndex theme = ::ui::kThemeCream;
  ::ui::ThemePalette palette = ::ui::GetThemePalette(::ui::kThemeCream);
  ::ui::FontSpec title{"Segoe UI Semibold", 14, 600};
  ::ui::FontSpec row{"Segoe UI", 13, 400};
  ::ui::FontSpec small{"Segoe UI", 12, 400};
};

// The fonts at a dpi: 10.5, 9.5 and 8.8 points.
AgentCanvasStyle MakeAgentCanvasStyle(::ui::ThemeIndex theme, int dpi);

// A field button under the cursor or pressed: the step and the button part.
struct AgentCanvasButtonRef {
  int32_t stepIndex = -1;
  agents::StepFieldPart part = agents::StepFieldPart::None;
  bool operator==(const AgentCanvasButtonRef&) const = default;
};

// What one frame shows besides the layout.
struct AgentCanvasPaintState {
  const agents::AgentRecipe* recipe = nullptr;
  const agents::AgentCanvasLayout* layout = nullptr;
  agents::AgentCanvasMetrics metrics;
  int32_t selected = -1;
  bool paletteHover = false;
  int32_t hoveredType = -1;
  int32_t dropIndex = -1;
  bool dragging = false;
  int32_t draggedType = -1;
  ::ui::Point dragPoint;
  ::ui::Point grabOffset{12, 12};
  AgentCanvasButtonRef hoveredButton;
  AgentCanvasButtonRef pressedButton;
  int cardScroll = 0;
  int paletteScroll = 0;
  bool paletteThumbHover = false;
  bool paletteThumbDrag = false;
  bool cardThumbHover = false;
  bool cardThumbDrag = false;
};

// Saturation × 0.6, lightness moved `amount` toward the middle grey's other
// side (down when above 0.5, up otherwise), in HSL.
::ui::ColorRef MutedColor(::ui::ColorRef color, double amount);
// The fixed colour of a step type (tiles and cards).
::ui::ColorRef StepAccentColor(agents::AgentStepType type);
// The filled vector picture of a step type, in thousandths of its box; empty
// for an unknown type.
const std::vector<std::int16_t>& StepTypeGlyph(agents::AgentStepType type);

// The colours of an enabled step's field rows: the row's fill, the fill of
// a value box on it, and the texts drawn on them (labels and values, note
// text, explanations, and the placeholders of empty boxes and notes), each
// reaching kBodyTextContrast on both fills.
struct AgentRowColors {
  ::ui::ColorRef rowFill = 0, boxFill = 0;
  ::ui::ColorRef text = 0, note = 0, explanation = 0, placeholder = 0, notePlaceholder = 0;
};
AgentRowColors MakeAgentRowColors(const AgentCanvasStyle& style);

// The white labels of an enabled step's buttons on their fills: Edit at
// rest, under the pointer and pressed, and a switch on and off, on a card
// whose accent is `accent`. A fill too light for white darkens until the
// label reads at kBodyTextContrast.
struct AgentControlColors {
  ::ui::TextColors edit, editHover, editPressed, on, off;
};
AgentControlColors MakeAgentControlColors(const AgentCanvasStyle& style, ::ui::ColorRef accent);

// Paints one frame; only what meets `clip` needs to be drawn.
void PaintAgentRecipeCanvas(cairo_t* cr, const AgentCanvasStyle& style, const AgentCanvasPaintState& state,
                            const ::ui::Rect& clip);

}  // namespace appui
