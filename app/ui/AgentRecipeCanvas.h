// The agent pane's recipe canvas: a palette of step types on the left and
// the current recipe's steps as cards on the right. It changes nothing
// itself; every press, drag, double-click and in-place edit is reported as
// an AgentRecipeCanvasHit to the pane, which edits the recipe and lays the
// canvas out again.
#pragma once

#include <functional>

#include "agents/AgentCanvasLayout.h"
#include "app/ui/AgentCanvasPaint.h"
#include "platform/ui/CairoWindow.h"

namespace ui {
class CInplaceEdit;
}

namespace appui {

class AgentRecipeCanvas : public platform::ui::CairoWindow {
 public:
  AgentRecipeCanvas(wxWindow* parent, wxWindowID id);
  ~AgentRecipeCanvas() override;

  // The recipe shown (not owned); null shows the plain background. Call
  // RebuildLayout after every change of it.
  void SetRecipe(agents::AgentRecipe* recipe) { recipe_ = recipe; }
  agents::AgentRecipe* Recipe() const { return recipe_; }
  void SetTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette);
  // Lays tiles, cards and rows out again for the recipe and client size and
  // keeps the card scroll valid.
  void RebuildLayout();
  void SetCardScroll(int offset);
  void SetPaletteScroll(int offset);
  // Opens the in-place edit over a text field (parts 3, 13, 14) of the step;
  // false when there is no such field on screen.
  bool BeginInplaceEdit(int stepIndex, agents::StepFieldPart part);

  // The selected step, -1 none; the pane sets it too.
  int selectedIndex = -1;
  std::function<void(const agents::AgentRecipeCanvasHit&)> onHit;

  const agents::AgentCanvasLayout& Layout() const { return layout_; }
  const agents::AgentCanvasMetrics& Metrics() const { return metrics_; }
  const AgentCanvasStyle& Style() const { return style_; }
  int CardScroll() const { return cardScroll_; }
  bool Dragging() const { return dragging_; }
  int DropIndex() const { return dropIndex_; }
  ::ui::CInplaceEdit* InplaceEdit() const { return edit_; }

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void OnSize(wxSizeEvent& event);
  void OnDown(wxMouseEvent& event);
  void OnDouble(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnUp(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnEditEnd(wxCommandEvent& event);
  // Selects the hit's step and hands the hit to the pane.
  void ReportHit(const agents::AgentRecipeCanvasHit& hit);
  bool PressScrollBar(int x, int y);
  void FollowPaletteDrag(int x, int y);

  agents::AgentRecipe* recipe_ = nullptr;
  agents::AgentCanvasMetrics metrics_;
  AgentCanvasStyle style_;
  agents::AgentCanvasLayout layout_;
  int cardScroll_ = 0;
  int paletteScroll_ = 0;
  int cardWheel_ = 0;
  int paletteWheel_ = 0;
  bool paletteHover_ = false;
  int hoveredType_ = -1;
  bool dragging_ = false;
  int draggedType_ = -1;
  int dropIndex_ = -1;
  ::ui::Point dragPoint_;
  ::ui::Point grabOffset_{12, 12};
  bool sliderDragging_ = false;
  agents::AgentRecipeCanvasHit pressedHit_;
  bool paletteThumbDrag_ = false;
  bool paletteThumbHover_ = false;
  bool cardThumbDrag_ = false;
  bool cardThumbHover_ = false;
  int thumbStartY_ = 0;
  int thumbStartScroll_ = 0;
  AgentCanvasButtonRef hoveredButton_;
  AgentCanvasButtonRef pressedButton_;
  int editStep_ = -1;
  agents::StepFieldPart editPart_ = agents::StepFieldPart::None;
  ::ui::CInplaceEdit* edit_ = nullptr;
};

}  // namespace appui
