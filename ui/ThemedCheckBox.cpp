// Painting and clicks of the themed check box.
#include "ui/ThemedCheckBox.h"

#include "platform/ui/MouseCapture.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"
#include "ui/WxBridge.h"

namespace ui {

CThemedCheckBox::CThemedCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                                 const wxSize& size)
    : CairoWindow(parent, id, pos, size, wxWANTS_CHARS) {
  SetLabel(label);
  // A double click arrives as a second press, so two quick clicks toggle twice.
  auto down = [this](wxMouseEvent& event) {
    event.Skip();
    if (!IsEnabled()) return;
    // Only marks the press; the state changes on release, so the user can still drag away to
    // cancel.
    pressInside_ = true;
    platform::ui::CaptureMouseIfShown(*this);
  };
  Bind(wxEVT_LEFT_DOWN, down);
  Bind(wxEVT_LEFT_DCLICK, down);
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
    event.Skip();
    if (HasCapture()) ReleaseMouse();
    // Evaluated before the flag is cleared. The capture taken on the press is what brings a
    // release outside the box here, where it counts as no click.
    const bool click = pressInside_ && GetClientRect().Contains(event.GetPosition());
    pressInside_ = false;
    if (click) Toggle();
  });
  // Without this a press cut short by another window would stay pending, and a later release over
  // the box could toggle it.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { pressInside_ = false; });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    // Space toggles; other keys, Enter included, are passed on.
    if (event.GetKeyCode() == WXK_SPACE) Toggle();
    else event.Skip();
  });
}

bool CThemedCheckBox::Enable(bool enable) {
  const bool changed = CairoWindow::Enable(enable);
  Refresh(false);
  return changed;
}

void CThemedCheckBox::Toggle() {
  if (!IsEnabled()) return;
  // Flipped before the event is sent, so a handler reading either checked or the event's integer
  // sees the new state. Code that writes checked directly sends no event and has to refresh the
  // control itself.
  checked = !checked;
  Refresh(false);
  wxCommandEvent event(wxEVT_CHECKBOX, GetId());
  event.SetEventObject(this);
  event.SetInt(checked ? 1 : 0);
  ProcessWindowEvent(event);
}

void CThemedCheckBox::Draw(cairo_t* cr, int width, int height) {
  const Rect rect{0, 0, width, height};
  FillRect(cr, rect, backColor);
  const int s = ScaleForDpi(14);
  // Centred vertically: in a height of 20 with a side of 14 the box runs from 3 to 17.
  const Rect box{ScaleForDpi(2), (height - s) / 2, ScaleForDpi(2) + s, (height - s) / 2 + s};
  // A ticked box is filled with the text colour and its tick drawn in the background colour, so
  // the two colours must differ for the tick to show.
  FillRect(cr, box, checked ? textColor : backColor);
  FrameRect(cr, box, borderColor);
  if (checked) {
    SetSourceColor(cr, backColor);
    cairo_set_line_width(cr, ScaleForDpi(2));
    cairo_move_to(cr, box.left + ScaleForDpi(3), box.top + s / 2);
    cairo_line_to(cr, box.left + s / 2 - ScaleForDpi(1), box.bottom - ScaleForDpi(4));
    cairo_line_to(cr, box.right - ScaleForDpi(3), box.top + ScaleForDpi(3));
    cairo_stroke(cr);
  }
  DrawTextInRect(cr, FontSpecFromWx(GetFont()), platform::ui::FromWx(GetLabel()),
                 {box.right + ScaleForDpi(6), 0, width, height}, textColor, kTextVCenter);
}

wxSize CThemedCheckBox::DoGetBestSize() const {
  const FontSpec font = FontSpecFromWx(GetFont());
  const auto& measurer = DefaultTextMeasurer();
  // The 22 is the box's left margin of 2, its side of 14 and the gap of 6 before the label, as
  // laid out in Draw; change them together.
  return wxSize(ScaleForDpi(22) + measurer.TextWidth(font, platform::ui::FromWx(GetLabel())),
                std::max(ScaleForDpi(18), measurer.TextHeight(font) + ScaleForDpi(4)));
}

}  // namespace ui
