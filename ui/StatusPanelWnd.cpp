// Painting and marquee of the status panel.
#include "ui/StatusPanelWnd.h"

#include <wx/settings.h>

#include "ui/ControlLooks.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"
#include "ui/WxBridge.h"

namespace ui {

// Shows one line of status text over a themed background, with a moving band while busy. The
// setters only store state and ask for a repaint; Draw works out the look from that state. Text
// and busy state are independent, and the band moves only when the owner calls StepMarquee.
CStatusPanelWnd::CStatusPanelWnd(wxWindow* parent, wxWindowID id)
    : CairoWindow(parent, id, wxDefaultPosition, wxSize(0, 0), wxCLIP_SIBLINGS | wxCLIP_CHILDREN) {
  SetLabel("StatusPanelWnd");
}

void CStatusPanelWnd::SetTheme(ThemeIndex theme, const ThemePalette& palette) {
  theme_ = theme;
  palette_ = palette;
  Refresh(false);
}

void CStatusPanelWnd::SetText(std::u16string text, bool error) {
  text_ = std::move(text);
  error_ = error;
  Refresh(false);
}

void CStatusPanelWnd::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (!busy) marquee_ = 0;
  Refresh(false);
}

void CStatusPanelWnd::ClearText() {
  text_.clear();
  error_ = false;
  Refresh(false);
}

void CStatusPanelWnd::StepMarquee() {
  const int width = GetClientSize().x;
  // Before the panel has been given a width there is no distance to travel, so the offset stays
  // put.
  if (!busy_ || width <= 0) return;
  marquee_ = NextMarqueeOffset(marquee_, width);
  Refresh(false);
}

void CStatusPanelWnd::Draw(cairo_t* cr, int width, int height) {
  const Rect client{0, 0, width, height};
  const StatusPanelLook look = MakeStatusPanelLook(palette_, error_);
  FillRect(cr, client, look.back);
  // An error hides the band but leaves the busy state and offset alone. The band goes under the
  // frame and text, so it must be painted before them.
  if (busy_ && !error_) FillRect(cr, MarqueeBand(marquee_, client), look.marquee);
  FrameRect(cr, client, look.frame);
  const Rect textRect = client.Inset(ScaleForDpi(10), ScaleForDpi(4));
  DrawTextInRect(cr, FontSpecFromWx(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)), text_, textRect, look.text,
                 kTextVCenter | kTextEndEllipsis);
}

}  // namespace ui
