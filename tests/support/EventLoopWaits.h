// Waits of the window tests for something the event loop does: the events
// queued so far have been handled, a window has painted, a window has gone.
// Each wait has one generous bound, so a busy machine makes a test slower
// rather than failing it.
#pragma once

#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <chrono>
#include <memory>

#include "tests/support/WxTestSupport.h"

namespace testsupport {

// The bound of a wait for something the program does at once or after a
// short timer: long enough for a sanitizer build on a loaded machine.
inline constexpr std::chrono::seconds kEventWait{30};
// The bound of a wait for work over a whole book (laying out or typesetting
// a novel): the work alone may take tens of seconds in such a build.
inline constexpr std::chrono::seconds kBookWorkWait{180};

// Runs the event loop until a call posted now has run: every event queued
// before it has been handled. False if it never ran within `timeout`.
inline bool PumpQueuedEvents(std::chrono::milliseconds timeout = kEventWait) {
  auto ran = std::make_shared<bool>(false);
  wxTheApp->CallAfter([ran] { *ran = true; });
  return PumpUntil([&ran] { return *ran; }, timeout);
}

// Asks `window` to repaint and runs the event loop until it has painted
// (a hidden window never does). False if it did not within `timeout`.
inline bool PumpUntilPainted(wxWindow& window, std::chrono::milliseconds timeout = kEventWait) {
  struct Watch {
    bool painted = false;
    void OnPaint(wxPaintEvent& event) {
      painted = true;
      event.Skip();
    }
  } watch;
  wxWeakRef<wxWindow> alive(&window);
  window.Bind(wxEVT_PAINT, &Watch::OnPaint, &watch);
  window.Refresh();
  const bool painted = PumpUntil([&] { return watch.painted || !alive; }, timeout) && alive;
  if (alive) window.Unbind(wxEVT_PAINT, &Watch::OnPaint, &watch);
  return painted;
}

// Destroys `window` (at the next idle time, as wx does) and runs the event
// loop until it is gone. False if it was still there after `timeout`.
inline bool DestroyAndWait(wxWindow* window, std::chrono::milliseconds timeout = kEventWait) {
  wxWeakRef<wxWindow> alive(window);
  window->Destroy();
  return PumpUntil([&alive] { return !alive; }, timeout);
}

}  // namespace testsupport
