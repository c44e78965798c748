// The button strip window's mouse handling and by-id operations.
#include "ui/ButtonRendererWnd.h"

#include <algorithm>

#include "platform/ui/MouseCapture.h"
#include "ui/WxBridge.h"

namespace ui {

// Runs the button strip window: mouse events change the press, hover and drag state kept in the
// renderer, and setters change its button specs by id, with each change followed by a repaint. A
// press stores the button's id, and for steppers the side that was hit; the release acts if it
// lands on the same enabled button. Sliders take a separate path, reporting values from the press
// through each motion until the button comes up or the mouse capture is lost. Callbacks are
// optional and are skipped when unset.
ButtonRendererWnd::ButtonRendererWnd(wxWindow* parent, wxWindowID id, const TextMeasurer& measurer)
    : CairoWindow(parent, id), renderer(measurer) {
  Bind(wxEVT_MOTION, &ButtonRendererWnd::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &ButtonRendererWnd::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &ButtonRendererWnd::OnDown, this);
  // The second press of a quick pair arrives as a double click instead of a plain press, so
  // without this binding rapid stepping would lose every other click.
  Bind(wxEVT_LEFT_DCLICK, &ButtonRendererWnd::OnDown, this);
  Bind(wxEVT_LEFT_UP, &ButtonRendererWnd::OnUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &ButtonRendererWnd::OnCaptureLost, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    Repaint();
    // Skipping lets the base window's own size handling run as well.
    event.Skip();
  });
}

void ButtonRendererWnd::Repaint() { Refresh(false); }

void ButtonRendererWnd::Draw(cairo_t* cr, int width, int height) { renderer.Paint(cr, {0, 0, width, height}); }

void ButtonRendererWnd::AddButton(const StripButtonSpec& spec) {
  renderer.AddButton(spec);
  Repaint();
}

void ButtonRendererWnd::ClearButtons() {
  renderer.buttons.clear();
  // Forgetting the press keeps its release from clicking a new button added under the same id.
  renderer.pressedId = 0;
  renderer.pressedPart = 0;
  Repaint();
}

bool ButtonRendererWnd::EnableButton(int id, bool enabled) {
  StripButton* button = renderer.Find(id);
  // False covers both an unknown id and an unchanged state, so callers can't tell the two apart;
  // the early return also saves a repaint.
  if (!button || button->spec.enabled == enabled) return false;
  button->spec.enabled = enabled;
  Repaint();
  return true;
}

bool ButtonRendererWnd::SetButtonFill(int id, ColorRef fill) {
  StripButton* button = renderer.Find(id);
  if (!button || button->spec.fill == fill) return false;
  button->spec.fill = fill;
  Repaint();
  return true;
}

void ButtonRendererWnd::SetButtonColors(int id, ColorRef text, ColorRef fill, ColorRef border) {
  if (StripButton* button = renderer.Find(id)) {
    button->spec.text = text;
    button->spec.fill = fill;
    button->spec.border = border;
  }
  Repaint();
}

bool ButtonRendererWnd::SetButtonMarks(int id, bool pointedLeft, bool pointedRight) {
  StripButton* button = renderer.Find(id);
  if (!button || (button->spec.pointedLeft == pointedLeft && button->spec.pointedRight == pointedRight)) return false;
  button->spec.pointedLeft = pointedLeft;
  button->spec.pointedRight = pointedRight;
  Repaint();
  return true;
}

namespace {

// Goes on past a button that has the id but another kind, unlike Find. Refusing empty lists keeps
// `size() - 1` at 0 or more for both callers, as std::clamp needs.
StripButton* FindChoice(ButtonStripRenderer& renderer, int id) {
  for (auto& button : renderer.buttons) {
    if (button.spec.id == id && button.spec.kind == kStripChoice && !button.spec.choiceItems.empty()) return &button;
  }
  return nullptr;
}

}  // namespace

bool ButtonRendererWnd::SetChoiceIndex(int id, int index) {
  StripButton* button = FindChoice(renderer, id);
  if (!button) return false;
  // Clamped before the comparison: with three items, 9 becomes 2, and the call returns false if 2
  // is already chosen. No click callback is made for a change from code.
  index = std::clamp(index, 0, static_cast<int>(button->spec.choiceItems.size()) - 1);
  if (index == button->spec.choiceIndex) return false;
  button->spec.choiceIndex = index;
  Repaint();
  return true;
}

// Returns 0 for a missing choice too, the same answer as for its first item.
int ButtonRendererWnd::GetChoiceIndex(int id) {
  StripButton* button = FindChoice(renderer, id);
  if (!button) return 0;
  return std::min(button->spec.choiceIndex, static_cast<int>(button->spec.choiceItems.size()) - 1);
}

void ButtonRendererWnd::SetSpacing(int top96, int bottom96) {
  // Scaled once, at the time of the call, with the renderer's dpi; the stored margins are device
  // pixels.
  renderer.topMargin = renderer.Scale(top96);
  renderer.bottomMargin = renderer.Scale(bottom96);
  Repaint();
}

void ButtonRendererWnd::SetClickHandler(std::function<void(int)> handler) { renderer.onClick = std::move(handler); }

void ButtonRendererWnd::SetValueHandler(std::function<void(int, int, bool)> handler) {
  renderer.onValue = std::move(handler);
}

void ButtonRendererWnd::SetHoverHandler(std::function<void(int)> handler) { onHover_ = std::move(handler); }

void ButtonRendererWnd::SetMenuProvider(std::function<std::unique_ptr<wxMenu>(int)> provider) {
  menuProvider_ = std::move(provider);
}

bool ButtonRendererWnd::GetButtonScreenRect(int id, wxRect& rect) const {
  // Find has no const form; the button it returns is only read here.
  auto& strip = const_cast<ButtonStripRenderer&>(renderer);
  const StripButton* button = strip.Find(id);
  if (!button || button->rect.IsEmpty()) return false;
  rect = ToWxRect(button->rect);
  rect.SetPosition(ClientToScreen(rect.GetPosition()));
  return true;
}

bool ButtonRendererWnd::SetFont(const wxFont& font) {
  // The result is the base window's answer; the strip takes the font and repaints whatever that
  // is.
  const bool changed = CairoWindow::SetFont(font);
  renderer.mediumFont = FontSpecFromWx(font);
  Repaint();
  return changed;
}

void ButtonRendererWnd::OnMotion(wxMouseEvent& event) {
  const Point p = PointFromWx(event.GetPosition());
  // A drag owns the motion events: hover flags and the hover callback stand still until it ends.
  if (renderer.draggingSliderId != 0) {
    if (StripButton* slider = renderer.Find(renderer.draggingSliderId)) {
      const int value = renderer.SliderValueAt(*slider, p);
      // Moves that stay within one slider step are dropped, so the handler hears distinct values.
      // Its last argument, true, means the drag goes on.
      if (value != slider->spec.sliderValue) {
        slider->spec.sliderValue = value;
        if (renderer.onValue) renderer.onValue(slider->spec.id, value, true);
        Repaint();
      }
    }
    return;
  }
  bool changed = false;
  for (auto& button : renderer.buttons) {
    if (!button.spec.enabled || button.spec.id == 0) continue;
    const bool over = button.spec.visible && button.rect.Contains(p);
    // Gathers changes over the whole loop, so one motion event causes at most one repaint.
    changed |= over != button.hover;
    button.hover = over;
  }
  if (changed) Repaint();
  int hovered = 0;
  for (const auto& button : renderer.buttons) {
    if (button.hover && button.spec.id != 0) {
      hovered = button.spec.id;
      break;
    }
  }
  if (hovered != hoveredId_) {
    // Stored before the callback, so a handler that asks HoveredId gets the new id. Moving from a
    // button into a gap reports 0 once.
    hoveredId_ = hovered;
    if (onHover_) onHover_(hovered);
  }
}

void ButtonRendererWnd::OnLeave(wxMouseEvent&) {
  for (auto& button : renderer.buttons) button.hover = false;
  Repaint();
  if (hoveredId_ != 0) {
    hoveredId_ = 0;
    if (onHover_) onHover_(0);
  }
}

void ButtonRendererWnd::OnDown(wxMouseEvent& event) {
  const Point p = PointFromWx(event.GetPosition());
  if (!renderer.activeRect.Contains(p)) return;
  renderer.mouseDownInside = true;
  renderer.pressedPart = 0;
  StripButton* button = renderer.HitTest(p);
  if (!button || !button->spec.enabled) return;
  // Id 0 marks a button that can't be clicked; clearing the flag makes OnUp ignore the release.
  if (button->spec.id == 0) {
    renderer.mouseDownInside = false;
    return;
  }
  const int kind = button->spec.kind;
  // The side is fixed at the press: -1 steps back, 1 forward and 0 does nothing. Release uses it
  // wherever on the button the mouse comes up.
  if (kind == kStripColorStepper || kind == kStripChoice) renderer.pressedPart = renderer.PartAt(*button, p);
  if (kind == kStripSlider) {
    // The slider jumps to the pressed point at once, before any motion.
    button->spec.sliderValue = renderer.SliderValueAt(*button, p);
    renderer.draggingSliderId = button->spec.id;
    if (renderer.onValue) renderer.onValue(button->spec.id, button->spec.sliderValue, true);
  }
  button->pressed = true;
  renderer.pressedId = button->spec.id;
  Repaint();
  // Capture keeps motion and release coming when a drag leaves the window. Other buttons go
  // without it, as their release has to land on them anyway.
  if (renderer.draggingSliderId != 0) platform::ui::CaptureMouseIfShown(*this);
}

void ButtonRendererWnd::OnUp(wxMouseEvent& event) {
  if (HasCapture()) ReleaseMouse();
  const Point p = PointFromWx(event.GetPosition());
  if (renderer.draggingSliderId != 0) {
    const int id = renderer.draggingSliderId;
    renderer.draggingSliderId = 0;
    if (StripButton* slider = renderer.Find(id)) {
      slider->spec.sliderValue = renderer.SliderValueAt(*slider, p);
      slider->pressed = false;
      // Sent even when the value did not change since the last motion; false tells the handler
      // that the drag is over.
      if (renderer.onValue) renderer.onValue(id, slider->spec.sliderValue, false);
    }
    renderer.mouseDownInside = false;
    renderer.pressedId = 0;
    Repaint();
    return;
  }
  if (!renderer.mouseDownInside) return;
  renderer.mouseDownInside = false;
  StripButton* hit = renderer.HitTest(p);
  for (auto& button : renderer.buttons) button.pressed = false;
  Repaint();
  // Release reads pressedPart, so the pressed state is reset after this call. Sliding off a button
  // before letting go cancels the click.
  if (hit && hit->spec.enabled && hit->spec.id == renderer.pressedId && hit->spec.id != 0) Release(*hit);
  renderer.pressedId = 0;
  renderer.pressedPart = 0;
}

// wxWidgets requires a window that captures the mouse to handle this event. The capture is already
// gone, so there is no ReleaseMouse, and the last dragged value is reported as final.
void ButtonRendererWnd::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // Another window took the mouse: a slider drag ends where it is.
  if (StripButton* slider = renderer.Find(renderer.draggingSliderId)) {
    slider->pressed = false;
    if (renderer.onValue) renderer.onValue(slider->spec.id, slider->spec.sliderValue, false);
  }
  renderer.draggingSliderId = 0;
  renderer.mouseDownInside = false;
  renderer.pressedId = 0;
  Repaint();
}

// Each kind changes its state first and calls the click handler last, so the handler sees the new
// state.
void ButtonRendererWnd::Release(StripButton& button) {
  auto& s = button.spec;
  const int id = s.id;
  auto click = [this](int clicked) {
    if (renderer.onClick) renderer.onClick(clicked);
  };
  switch (s.kind) {
    case kStripCheck:
      s.checked = !s.checked;
      click(id);
      break;
    case kStripMenu:
      // PopupMenu returns once the menu has closed, so the click is reported after that.
      ShowMenu(button);
      click(id);
      break;
    case kStripGroup: {
      // Pointer arithmetic gives the position, so `button` must be an element of renderer.buttons
      // and not a copy.
      const size_t index = static_cast<size_t>(&button - renderer.buttons.data());
      renderer.ToggleGroup(index);
      Repaint();
      click(id);
      break;
    }
    case kStripColorStepper: {
      const int count = static_cast<int>(s.colorItems.size());
      if (renderer.pressedPart == 0 || count == 0) break;
      const int from = s.colorIndex >= 0 && s.colorIndex < count ? s.colorIndex : 0;
      // Wraps at both ends. With four colours, 0 stepped by -1 gives (-1 % 4 + 4) % 4 = 3; adding
      // the count is needed because % keeps the minus sign.
      const int to = ((from + renderer.pressedPart) % count + count) % count;
      if (to == s.colorIndex) break;
      s.colorIndex = to;
      Repaint();
      click(s.colorItems[to].commandId != 0 ? s.colorItems[to].commandId : id);
      break;
    }
    case kStripChoice: {
      const int count = static_cast<int>(s.choiceItems.size());
      if (renderer.pressedPart == 0 || count == 0) break;
      const int from = s.choiceIndex >= 0 && s.choiceIndex < count ? s.choiceIndex : 0;
      // Stops at the ends instead of wrapping: the last of three items stepped forward stays 2,
      // and no click is sent.
      const int to = std::clamp(from + renderer.pressedPart, 0, count - 1);
      if (to == s.choiceIndex) break;
      s.choiceIndex = to;
      Repaint();
      // An item's own command id takes precedence over the button's id.
      click(s.choiceItems[to].commandId != 0 ? s.choiceItems[to].commandId : id);
      break;
    }
    case kStripSlider: break;
    default: click(id); break;
  }
}

void ButtonRendererWnd::ShowMenu(const StripButton& button) {
  if (button.spec.menuId == 0 || !menuProvider_) return;
  std::unique_ptr<wxMenu> menu = menuProvider_(button.spec.menuId);
  // Opens at the button's bottom left corner. The unique_ptr keeps the menu alive while it is
  // shown and deletes it on return.
  if (menu) PopupMenu(menu.get(), wxPoint(button.rect.left, button.rect.bottom));
}

}  // namespace ui
