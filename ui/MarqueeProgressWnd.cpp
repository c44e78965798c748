// The marquee strip: its timer, its steps and its painting.
#include "ui/MarqueeProgressWnd.h"

#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>

#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/MarqueeProgressModel.h"
#include "ui/TextPainter.h"
#include "ui/WxBridge.h"

namespace ui {

CMarqueeProgressWnd::CMarqueeProgressWnd(wxWindow* parent, wxWindowID id)
    : CairoWindow(parent, id, wxDefaultPosition, wxSize(0, 0), wxCLIP_CHILDREN), timer_(this, 1) {
  Hide();
  // The id 1 is the one timer_ was built with, so this handler answers that timer's ticks.
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Step(); }, 1);
}

void CMarqueeProgressWnd::Start() {
  // A second Start during a run must not move startTick, or the elapsed time would fall back to
  // 0:00.
  if (running) return;
  running = true;
  // The block starts just outside the left edge; the first step takes it to -70, where 10 pixels
  // show.
  blockPosition = -kMarqueeBlockWidth;
  startTick = Now();
  Show();
  timer_.Start(30);
  Refresh(false);
}

void CMarqueeProgressWnd::Stop() {
  running = false;
  timer_.Stop();
  blockPosition = 0;
  startTick = 0;
  Hide();
  Refresh(false);
}

void CMarqueeProgressWnd::Step() {
  blockPosition = NextMarqueePosition(blockPosition, GetClientSize().x);
  Refresh(false);
}

std::u16string CMarqueeProgressWnd::ElapsedText() const {
  if (!running) return {};
  // The default clock is local time, which can be set back during a run; without the clamp a
  // negative difference would become a huge unsigned number.
  return FormatElapsed(static_cast<std::uint64_t>(std::max<std::int64_t>(Now() - startTick, 0)));
}

std::int64_t CMarqueeProgressWnd::Now() const {
  return clock ? clock() : wxGetLocalTimeMillis().GetValue();
}

void CMarqueeProgressWnd::Draw(cairo_t* cr, int width, int height) {
  FillRect(cr, {0, 0, width, height}, backColor);
  if (!running) return;
  // The block is clipped to the strip: at -30 it fills 0 to 50, and at 260 in a 300-pixel strip
  // 260 to 300.
  const int left = std::max(blockPosition, 0);
  const int right = std::min(blockPosition + kMarqueeBlockWidth, width);
  if (right > left) {
    FillRect(cr, {left, 0, right, height}, blockColor);
    // Two one-pixel edges need a third pixel between them to leave any block colour showing.
    if (right - left > 2) {
      const ColorRef edge = MixWeighted(blockColor, 16, backColor, 35);
      FillRect(cr, {left, 0, left + 1, height}, edge);
      FillRect(cr, {right - 1, 0, right, height}, edge);
    }
  }
  const std::u16string text = ElapsedText();
  const FontSpec font = FontSpecFromWx(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  DrawTextInRect(cr, font, text, {ScaleForDpi(8), 0, width - ScaleForDpi(8), height}, textColor,
                 kTextRight | kTextVCenter);
}

}  // namespace ui
