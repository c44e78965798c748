// The recipe canvas window: layout on every change, mouse and wheel input
// turned into hits, scrolling, and the in-place edit of text fields.
#include "app/ui/AgentRecipeCanvas.h"

#include <algorithm>

#include "platform/Dpi.h"
#include "platform/ui/MouseCapture.h"
#include "platform/ui/WxText.h"
#include "ui/InplaceEdit.h"
#include "ui/TextPainter.h"
#include "ui/WxBridge.h"

namespace appui {
namespace {

using agents::AgentCanvasHitKind;
using agents::AgentRecipeCanvasHit;
using agents::StepFieldPart;

// The in-place edit's font: the row font's 9.5 points.
wxFont EditFont() { return wxFont(wxFontInfo(9.5).FaceName("Segoe UI")); }

}  // namespace

// Metrics and fonts take the same dpi, read once here, so row heights and text sizes agree. No
// layout is built yet: the first size event or the owner's RebuildLayout does that. Because
// wxCLIP_CHILDREN is set, painting the canvas doesn't draw over the in-place edit, which is a
// child window.
AgentRecipeCanvas::AgentRecipeCanvas(wxWindow* parent, wxWindowID id)
    : CairoWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN) {
  SetName("AgentRecipeCanvas");
  metrics_ = agents::AgentCanvasMetrics::ForDpi(platform::CurrentDpi());
  style_ = MakeAgentCanvasStyle(::ui::kThemeCream, platform::CurrentDpi());
  Bind(wxEVT_SIZE, &AgentRecipeCanvas::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &AgentRecipeCanvas::OnDown, this);
  Bind(wxEVT_LEFT_DCLICK, &AgentRecipeCanvas::OnDouble, this);
  Bind(wxEVT_MOTION, &AgentRecipeCanvas::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &AgentRecipeCanvas::OnUp, this);
  Bind(wxEVT_MOUSEWHEEL, &AgentRecipeCanvas::OnWheel, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &AgentRecipeCanvas::OnCaptureLost, this);
  Bind(::ui::wxEVT_INPLACE_EDIT_END, &AgentRecipeCanvas::OnEditEnd, this);
}

// Drops the callback before the base class tears the window down, so ReportHit can no longer reach
// the pane.
AgentRecipeCanvas::~AgentRecipeCanvas() { onHit = nullptr; }

// Only colours change, while fonts and metrics stay, so a repaint is enough and the layout remains
// valid.
void AgentRecipeCanvas::SetTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette) {
  style_.theme = theme;
  style_.palette = palette;
  Refresh();
}

// Scroll offsets are baked into the laid-out rectangles, so this must also run after each scroll
// change, or painting and hit tests would use old positions.
void AgentRecipeCanvas::RebuildLayout() {
  const wxSize size = GetClientSize();
  // Lets the layout code measure wrapped text without knowing the fonts; it has to use the fonts
  // the painter draws with, or text would outgrow its row.
  const agents::AgentWrappedHeight wrapped = [this](agents::AgentCanvasFont font, std::u16string_view text, int width) {
    const ::ui::FontSpec& spec = font == agents::AgentCanvasFont::Title ? style_.title
                                 : font == agents::AgentCanvasFont::Row ? style_.row
                                                                        : style_.small;
    return ::ui::WrappedTextHeight(spec, text, width);
  };
  const agents::CanvasRect client{0, 0, size.x, size.y};
  layout_ = agents::LayoutAgentRecipeCanvas(recipe_, client, cardScroll_, paletteScroll_, metrics_, wrapped);
  // With nothing laid out there are no limits to clamp to, so both scroll offsets are left as they
  // are for the next successful layout.
  if (!layout_.laidOut) {
    layout_.cardContentHeight = 0;
    return;
  }
  const int maxCard = agents::MaxCardScroll(layout_);
  const int maxPalette = agents::MaxPaletteScroll(layout_);
  // The limits are known only after a layout, so an offset past its limit costs a second pass. If
  // steps were removed and the card limit fell to 120 while cardScroll_ was 300, the first pass
  // places cards for 300 and the second for 120.
  if (cardScroll_ > maxCard || paletteScroll_ > maxPalette) {
    cardScroll_ = std::min(cardScroll_, maxCard);
    paletteScroll_ = std::min(paletteScroll_, maxPalette);
    layout_ = agents::LayoutAgentRecipeCanvas(recipe_, client, cardScroll_, paletteScroll_, metrics_, wrapped);
  }
}

// Callers may pass an offset out of range: it is clamped against the current layout. An unchanged
// result returns early, so pushing against either end causes no relayout or repaint.
void AgentRecipeCanvas::SetCardScroll(int offset) {
  offset = std::clamp(offset, 0, agents::MaxCardScroll(layout_));
  if (offset == cardScroll_) return;
  cardScroll_ = offset;
  RebuildLayout();
  Refresh();
}

void AgentRecipeCanvas::SetPaletteScroll(int offset) {
  offset = std::clamp(offset, 0, agents::MaxPaletteScroll(layout_));
  if (offset == paletteScroll_) return;
  paletteScroll_ = offset;
  RebuildLayout();
  Refresh();
}

void AgentRecipeCanvas::Draw(cairo_t* cr, int width, int height) {
  AgentCanvasPaintState state;
  state.recipe = recipe_;
  state.layout = &layout_;
  state.metrics = metrics_;
  state.selected = selectedIndex;
  state.paletteHover = paletteHover_;
  state.hoveredType = hoveredType_;
  state.dropIndex = dropIndex_;
  state.dragging = dragging_;
  state.draggedType = draggedType_;
  state.dragPoint = dragPoint_;
  state.grabOffset = grabOffset_;
  state.hoveredButton = hoveredButton_;
  state.pressedButton = pressedButton_;
  state.cardScroll = cardScroll_;
  state.paletteScroll = paletteScroll_;
  state.paletteThumbHover = paletteThumbHover_;
  state.paletteThumbDrag = paletteThumbDrag_;
  state.cardThumbHover = cardThumbHover_;
  state.cardThumbDrag = cardThumbDrag_;
  PaintAgentRecipeCanvas(cr, style_, state, {0, 0, width, height});
}

void AgentRecipeCanvas::OnSize(wxSizeEvent& event) {
  RebuildLayout();
  Refresh();
  event.Skip();
}

// A hit without a step (stepIndex below 0) leaves the selection alone. The selection is set before
// the callback, so the pane already sees the new selectedIndex. OnMotion passes the member
// pressedHit_ by reference, which is why the callback gets a copy.
void AgentRecipeCanvas::ReportHit(const AgentRecipeCanvasHit& hit) {
  if (hit.stepIndex >= 0) selectedIndex = hit.stepIndex;
  Refresh();
  // The pane may lay the canvas out again from inside the callback.
  const AgentRecipeCanvasHit copy = hit;
  if (onHit) onHit(copy);
}

// Returns true when the press landed on a track, even if that bar isn't shown, so OnDown doesn't
// hit test what lies there. A press on the thumb starts a drag; one beside it moves by a client
// height. In a 600 high window at offset 400, a press above the thumb asks for -200, which the
// setter clamps to 0.
bool AgentRecipeCanvas::PressScrollBar(int x, int y) {
  if (!layout_.laidOut) return false;
  const int page = GetClientSize().y;
  const agents::AgentCanvasScrollBar palette = agents::PaletteScrollBar(layout_, paletteScroll_, metrics_);
  if (palette.track.Contains(x, y)) {
    if (palette.shown && palette.thumb.Contains(x, y)) {
      paletteThumbDrag_ = true;
      thumbStartY_ = y;
      thumbStartScroll_ = paletteScroll_;
      platform::ui::CaptureMouseIfShown(*this);
    } else if (palette.shown) {
      SetPaletteScroll(paletteScroll_ + (y < palette.thumb.top ? -page : page));
    }
    return true;
  }
  const agents::AgentCanvasScrollBar cards = agents::CardScrollBar(layout_, cardScroll_, metrics_);
  if (cards.track.Contains(x, y)) {
    if (cards.shown && cards.thumb.Contains(x, y)) {
      cardThumbDrag_ = true;
      thumbStartY_ = y;
      thumbStartScroll_ = cardScroll_;
      platform::ui::CaptureMouseIfShown(*this);
    } else if (cards.shown) {
      SetCardScroll(cardScroll_ + (y < cards.thumb.top ? -page : page));
    }
    return true;
  }
  return false;
}

void AgentRecipeCanvas::OnDown(wxMouseEvent& event) {
  if (FindFocus() != this) SetFocus();
  const int x = event.GetX(), y = event.GetY();
  if (PressScrollBar(x, y)) return;
  const AgentRecipeCanvasHit hit = agents::HitTestAgentRecipeCanvas(layout_, x, y);
  // A palette press isn't reported; it only starts a drag, and OnUp reports the drop. dropIndex_
  // stays -1 until the pointer moves, so a plain click shows no insertion line.
  if (hit.kind == AgentCanvasHitKind::PaletteItem) {
    dragging_ = true;
    draggedType_ = hit.stepType;
    dropIndex_ = -1;
    dragPoint_ = {x, y};
    // Remembers where inside the tile it was gripped: a press at x 25 on a tile whose left is 10
    // gives an offset of 15.
    for (const agents::AgentPaletteItem& item : layout_.palette) {
      if (item.tile.Contains(x, y)) grabOffset_ = {x - item.tile.left, y - item.tile.top};
    }
    platform::ui::CaptureMouseIfShown(*this);
    Refresh();
    return;
  }
  if (hit.kind == AgentCanvasHitKind::Field && agents::IsSliderPart(hit.part)) {
    sliderDragging_ = true;
    // Keeps the step, part and value of the press, so OnMotion can report again only when the
    // value differs.
    pressedHit_ = hit;
    platform::ui::CaptureMouseIfShown(*this);
  } else if (hit.kind == AgentCanvasHitKind::Field && agents::IsEditButtonPart(hit.part)) {
    pressedButton_ = {hit.stepIndex, hit.part};
    platform::ui::CaptureMouseIfShown(*this);
  }
  if (hit.stepIndex >= 0) {
    selectedIndex = hit.stepIndex;
    Refresh();
  }
  // Relies on the order of AgentCanvasHitKind: kinds declared after PaletteItem are reported on
  // the press, not on the release.
  if (hit.kind > AgentCanvasHitKind::PaletteItem) ReportHit(hit);
}

// wxWidgets sends the second press of a double-click here instead of to OnDown, so it starts no
// drag and takes no capture.
void AgentRecipeCanvas::OnDouble(wxMouseEvent& event) {
  AgentRecipeCanvasHit hit = agents::HitTestAgentRecipeCanvas(layout_, event.GetX(), event.GetY());
  if (hit.kind == AgentCanvasHitKind::None) return;
  // A value of -1 tells the pane that the type was double-clicked; a drop from OnUp carries an
  // insertion index of 0 or more.
  if (hit.kind == AgentCanvasHitKind::PaletteItem) hit.value = -1;
  if (hit.kind == AgentCanvasHitKind::Card)
    hit.kind = hit.onHeader ? AgentCanvasHitKind::ToggleExpand : AgentCanvasHitKind::CardDoubleClick;
  ReportHit(hit);
}

// Scrolling comes first because SetCardScroll rebuilds the layout, and the drop index must be
// found among the cards where they now stand.
void AgentRecipeCanvas::FollowPaletteDrag(int x, int y) {
  dragPoint_ = {x, y};
  const int scroll = agents::DragAutoScroll(layout_, x, y, metrics_);
  if (scroll != 0) SetCardScroll(cardScroll_ + scroll);
  dropIndex_ = agents::DropIndexAt(layout_, x, y, metrics_);
  Refresh();
}

void AgentRecipeCanvas::OnMotion(wxMouseEvent& event) {
  const int x = event.GetX(), y = event.GetY();
  // A running drag takes the motion for itself and returns, so hover states don't change
  // meanwhile. Thumb drags measure from the press, not from the last event: pressed at y 50 and
  // now at 80 means 30 pixels from thumbStartScroll_, so rounding errors don't add up.
  if (paletteThumbDrag_) {
    const agents::AgentCanvasScrollBar bar = agents::PaletteScrollBar(layout_, paletteScroll_, metrics_);
    SetPaletteScroll(agents::ThumbDragScroll(bar, thumbStartScroll_, agents::MaxPaletteScroll(layout_), y - thumbStartY_));
    return;
  }
  if (cardThumbDrag_) {
    const agents::AgentCanvasScrollBar bar = agents::CardScrollBar(layout_, cardScroll_, metrics_);
    SetCardScroll(agents::ThumbDragScroll(bar, thumbStartScroll_, agents::MaxCardScroll(layout_), y - thumbStartY_));
    return;
  }
  if (dragging_) {
    FollowPaletteDrag(x, y);
    return;
  }
  if (sliderDragging_) {
    for (const agents::AgentStepCard& card : layout_.cards) {
      for (const agents::StepFieldRow& row : card.rows) {
        if (!row.enabled || row.kind != agents::StepFieldRowKind::Slider) continue;
        // Widens the slider's band so the pointer may stray a little: a control from 100 to 110
        // accepts y from 94 up to 116 when Scale(6) is 6.
        const agents::CanvasRect band{row.controlRect.left, row.controlRect.top - metrics_.Scale(6),
                                      row.controlRect.right, row.controlRect.bottom + metrics_.Scale(6)};
        if (!band.Contains(x, y)) continue;
        const int value = agents::SliderValueAt(row, x);
        if (value != pressedHit_.value) {
          pressedHit_.value = value;
          ReportHit(pressedHit_);
        }
        // Must leave both loops here: the callback may have rebuilt layout_, and then `card` and
        // `row` would refer to freed elements.
        return;
      }
    }
    return;
  }
  // Hover: the scroll bar thumbs, palette tiles and Edit buttons.
  const bool paletteThumb = agents::PaletteScrollBar(layout_, paletteScroll_, metrics_).thumb.Contains(x, y);
  const bool cardThumb = agents::CardScrollBar(layout_, cardScroll_, metrics_).thumb.Contains(x, y);
  const AgentRecipeCanvasHit hit = agents::HitTestAgentRecipeCanvas(layout_, x, y);
  const bool overTile = hit.kind == AgentCanvasHitKind::PaletteItem;
  const int type = overTile ? hit.stepType : -1;
  AgentCanvasButtonRef button;
  if (hit.kind == AgentCanvasHitKind::Field && agents::IsEditButtonPart(hit.part)) button = {hit.stepIndex, hit.part};
  // Repaints only when some hover state changed, since motion events arrive in great numbers.
  if (paletteThumb != paletteThumbHover_ || cardThumb != cardThumbHover_ || overTile != paletteHover_ ||
      type != hoveredType_ || !(button == hoveredButton_)) {
    paletteThumbHover_ = paletteThumb;
    cardThumbHover_ = cardThumb;
    paletteHover_ = overTile;
    hoveredType_ = type;
    hoveredButton_ = button;
    Refresh();
  }
}

void AgentRecipeCanvas::OnUp(wxMouseEvent& event) {
  const int x = event.GetX(), y = event.GetY();
  if (dragging_) {
    if (HasCapture()) ReleaseMouse();
    const int type = draggedType_;
    // Outside the drop column the index is -1 and the drag ends without a report. The index and
    // type are taken before the drag state is cleared.
    int index = agents::InDropColumn(layout_, x, metrics_) ? agents::DropIndexAt(layout_, x, y, metrics_) : -1;
    dragging_ = false;
    draggedType_ = -1;
    dropIndex_ = -1;
    Refresh();
    if (index >= 0) {
      AgentRecipeCanvasHit hit;
      hit.kind = AgentCanvasHitKind::PaletteItem;
      hit.stepType = type;
      hit.value = index;
      // Reported last, with the capture released and Dragging() already false, so the pane can
      // rebuild the canvas or open a window from its callback.
      ReportHit(hit);
    }
    return;
  }
  if (paletteThumbDrag_ || cardThumbDrag_) {
    paletteThumbDrag_ = paletteThumbHover_ = false;
    cardThumbDrag_ = cardThumbHover_ = false;
  }
  sliderDragging_ = false;
  pressedButton_ = {};
  // wxWidgets asserts on releasing a mouse that isn't captured, and plain presses never capture
  // it.
  if (HasCapture()) ReleaseMouse();
  Refresh();
}

void AgentRecipeCanvas::OnWheel(wxMouseEvent& event) {
  const int x = event.GetX();
  // Only x decides which column scrolls: with an inset of 12 and a width of 200, x from 12 to 211
  // is the palette. Each column keeps its own wheel counter.
  const bool overPalette = x >= metrics_.paletteInset && x < metrics_.paletteInset + metrics_.paletteWidth;
  const int delta = event.GetWheelRotation();
  if (overPalette) {
    SetPaletteScroll(paletteScroll_ + agents::WheelScrollStep(paletteWheel_, delta));
  } else {
    SetCardScroll(cardScroll_ + agents::WheelScrollStep(cardWheel_, delta));
  }
}

// wxWidgets requires a capturing window to handle this event. The capture is already gone, so
// nothing is released, and an interrupted palette drag reports no drop.
void AgentRecipeCanvas::OnCaptureLost(wxMouseCaptureLostEvent&) {
  dragging_ = sliderDragging_ = paletteThumbDrag_ = cardThumbDrag_ = false;
  dropIndex_ = -1;
  pressedButton_ = {};
  Refresh();
}

bool AgentRecipeCanvas::BeginInplaceEdit(int stepIndex, StepFieldPart part) {
  // The index is checked against both the cards and the steps, because the recipe may have changed
  // since the last layout.
  if (!recipe_ || stepIndex < 0 || size_t(stepIndex) >= layout_.cards.size() ||
      size_t(stepIndex) >= recipe_->steps.size())
    return false;
  const agents::StepFieldRow* target = nullptr;
  for (const agents::StepFieldRow& row : layout_.cards[stepIndex].rows) {
    if (row.part == part && !row.controlRect.IsEmpty()) {
      target = &row;
      break;
    }
  }
  if (!target) return false;
  auto* edit = new ::ui::CInplaceEdit();
  edit->rightAligned = true;
  edit->backColor = style_.palette.InputBack;
  edit->textColor = style_.palette.Caret;
  // Over the field's box, as tall as its row so the entry's text fits.
  const agents::CanvasRect box = target->controlRect;
  const agents::CanvasRect r{box.left, target->rowRect.top, box.right, target->rowRect.bottom};
  const std::u16string start = agents::InplaceEditText(recipe_->steps[stepIndex], part);
  // On failure the edit is still ours to delete. On success the step and part are remembered,
  // because OnEditEnd receives only the text.
  if (!edit->BeginEdit(wxRect(r.left, r.top, r.Width(), r.Height()), this, start, EditFont())) {
    delete edit;
    return false;
  }
  edit_ = edit;
  editStep_ = stepIndex;
  editPart_ = part;
  return true;
}

void AgentRecipeCanvas::OnEditEnd(wxCommandEvent& event) {
  const int step = editStep_;
  const StepFieldPart part = editPart_;
  // Cleared before reporting, so an edit the pane opens from the callback keeps its own step, part
  // and pointer. The edit object isn't deleted here.
  editStep_ = -1;
  editPart_ = StepFieldPart::None;
  edit_ = nullptr;
  if (step < 0 || part == StepFieldPart::None || !onHit) return;
  AgentRecipeCanvasHit hit;
  hit.kind = AgentCanvasHitKind::Field;
  hit.stepIndex = step;
  hit.part = part;
  hit.fromEdit = true;
  hit.editText = platform::ui::FromWx(event.GetString());
  ReportHit(hit);
}

}  // namespace appui
