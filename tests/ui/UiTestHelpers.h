// Shared pieces of the control kit's tests: a text measurer with fixed
// widths, synthetic mouse events, and a shown frame that cleans up.
#pragma once

#include <wx/app.h>
#include <wx/frame.h>

#include "platform/Dpi.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"
#include "ui/TextMeasurer.h"

namespace uitest {

// Every UTF-16 unit is one pixel wide; lines are 15 high with the baseline at 12.
class FakeMeasurer : public ui::TextMeasurer {
 public:
  int TextWidth(const ui::FontSpec&, std::u16string_view text) const override {
    return static_cast<int>(text.size());
  }
  int TextHeight(const ui::FontSpec&) const override { return 15; }
  int TextAscent(const ui::FontSpec&) const override { return 12; }
};

// A label `width` pixels wide in the fake measurer.
inline std::u16string Label(int width) { return std::u16string(static_cast<size_t>(width), u'x'); }

// Fixes the DPI source for one test.
class ScopedDpi {
 public:
  explicit ScopedDpi(int dpi) {
    platform::SetDpiSource([dpi] { return dpi; });
  }
  ~ScopedDpi() { platform::SetDpiSource({}); }
};

inline void SendMouse(wxWindow* window, wxEventType type, int x, int y, int wheelRotation = 0) {
  wxMouseEvent event(type);
  event.SetEventObject(window);
  event.SetId(window->GetId());
  event.SetPosition(wxPoint(x, y));
  event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK || type == wxEVT_MOTION;
  event.m_wheelRotation = wheelRotation;
  event.m_wheelDelta = 120;
  window->GetEventHandler()->ProcessEvent(event);
}

inline void Click(wxWindow* window, int x, int y) {
  SendMouse(window, wxEVT_MOTION, x, y);
  SendMouse(window, wxEVT_LEFT_DOWN, x, y);
  SendMouse(window, wxEVT_LEFT_UP, x, y);
}

// A frame that leaves its children at the place and size they were given.
// A plain wxFrame stretches a lone child over its whole client area each time
// the frame is sized, and a window manager sizes the frame again after it is
// shown, when it adds its decorations: a control made 80 x 30 would grow under
// the test and take clicks meant to miss it. A frame with a sizer lays out as
// usual.
class HoldingFrame : public wxFrame {
 public:
  using wxFrame::wxFrame;
  bool Layout() override { return GetSizer() != nullptr ? wxFrame::Layout() : true; }
};

// A frame shown on screen for window tests; destroyed with the test. Its
// children keep the place and size the test gives them.
class TestFrame {
 public:
  explicit TestFrame(wxSize size = wxSize(500, 300)) {
    frame = new HoldingFrame(nullptr, wxID_ANY, "control kit test", wxDefaultPosition, size);
    testsupport::ShowOnScreen(*frame);
  }
  ~TestFrame() {
    frame->Hide();  // at once: destruction waits for the next idle time
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  TestFrame(const TestFrame&) = delete;
  TestFrame& operator=(const TestFrame&) = delete;
  wxFrame* frame;
};

// Pumps events until `window` has painted at least once.
template <typename W>
bool PaintNow(W* window) {
  window->Refresh(false);
  window->Update();
  return testsupport::WaitUntil("the window paints", [window] { return window->BackBuffer() != nullptr; },
                                testsupport::kEventWait);
}

}  // namespace uitest
