// Painting and mouse handling of the themed push button.
#include "ui/ThemedButtonCtrl.h"

#include "platform/ui/MouseCapture.h"
#include "platform/ui/WxText.h"
#include "ui/ControlLooks.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"
#include "ui/WxBridge.h"

namespace ui {

// wxWANTS_CHARS lets Enter reach the key handler below instead of being used for dialog
// navigation.
CThemedButtonCtrl::CThemedButtonCtrl(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                                     const wxSize& size)
    : CairoWindow(parent, id, pos, size, wxWANTS_CHARS) {
  SetLabel(label);
  Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    event.Skip();
    const bool inside = GetClientRect().Contains(event.GetPosition());
    if (inside && !hovering_) {
      hovering_ = true;
      Refresh(false);
    }
    // While a press that began on the button is held, dragging out releases the pushed look and
    // dragging back in restores it. pressInside_ remembers the press, pushed_ just the current
    // look.
    if (pressInside_ && inside != pushed_) {
      pushed_ = inside;
      Refresh(false);
    }
  });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
    event.Skip();
    hovering_ = false;
    Refresh(false);
  });
  // Also bound to the double click, which arrives in place of the second press; without it a quick
  // second click would be lost.
  auto down = [this](wxMouseEvent& event) {
    event.Skip();
    if (!IsEnabled()) return;
    SetFocus();
    pressInside_ = pushed_ = true;
    platform::ui::CaptureMouseIfShown(*this);
    Refresh(false);
  };
  Bind(wxEVT_LEFT_DOWN, down);
  Bind(wxEVT_LEFT_DCLICK, down);
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
    event.Skip();
    if (HasCapture()) ReleaseMouse();
    // Read before the flags are cleared below. Releasing outside the button cancels the click.
    const bool click = pressInside_ && GetClientRect().Contains(event.GetPosition());
    pressInside_ = pushed_ = false;
    Refresh(false);
    // Comes last, so the parent's handler runs with the mouse released and the button no longer
    // marked as pushed.
    if (click) Click();
  });
  // Once the capture is taken away the release may not arrive here, so the press is dropped
  // without a click. wxWidgets also expects a window that captures the mouse to handle this event.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    pressInside_ = pushed_ = false;
    Refresh(false);
  });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // Keys used here are not skipped, so they do not go on to further handling as well.
    if (key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) Click();
    else event.Skip();
  });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) { event.Skip(); Refresh(false); });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) { event.Skip(); Refresh(false); });
}

bool CThemedButtonCtrl::Enable(bool enable) {
  const bool changed = CairoWindow::Enable(enable);
  Refresh(false);
  return changed;
}

// The parent's handler runs inside ProcessWindowEvent, before this returns. Mouse and keyboard
// both end here, so the enabled test covers both.
void CThemedButtonCtrl::Click() {
  if (!IsEnabled()) return;
  wxCommandEvent event(wxEVT_BUTTON, GetId());
  event.SetEventObject(this);
  ProcessWindowEvent(event);
}

void CThemedButtonCtrl::Draw(cairo_t* cr, int width, int height) {
  const bool disabled = !IsEnabled();
  const FaceColors face =
      ThemedButtonFace(fillColor, textColor, borderColor, hoverColor, pressedColor, disabled, pushed_, hovering_);
  const Rect rect{0, 0, width, height};
  FillRect(cr, rect, face.fill);
  FrameRect(cr, rect, face.border);
  if (HasFocus() && !disabled) {
    const Rect focus = rect.Inset(ScaleForDpi(3), ScaleForDpi(3));
    SetSourceColor(cr, textColor);
    cairo_set_line_width(cr, 1.0);
    const double dots[] = {1.0, 1.0};
    cairo_set_dash(cr, dots, 2, 0);
    cairo_rectangle(cr, focus.left + 0.5, focus.top + 0.5, focus.Width() - 1, focus.Height() - 1);
    cairo_stroke(cr);
    // Back to solid lines, since the content painter goes on drawing in the same context.
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  // The painter gets the full rectangle, focus frame included, and replaces the caption
  // altogether.
  if (contentPainter) {
    contentPainter(cr, rect, face.text, face.fill);
    return;
  }
  DrawTextInRect(cr, FontSpecFromWx(GetFont()), platform::ui::FromWx(GetLabel()), rect, face.text,
                 kTextCenter | kTextVCenter);
}

// Room for the caption plus a margin shared by both sides: a caption 50 wide and 15 high asks for
// 74 by 27 when nothing is scaled. The label counts even when a content painter is set.
wxSize CThemedButtonCtrl::DoGetBestSize() const {
  const FontSpec font = FontSpecFromWx(GetFont());
  const auto& measurer = DefaultTextMeasurer();
  return wxSize(measurer.TextWidth(font, platform::ui::FromWx(GetLabel())) + ScaleForDpi(24),
                measurer.TextHeight(font) + ScaleForDpi(12));
}

}  // namespace ui
