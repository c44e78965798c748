// Helpers for window tests: pumping events until a condition holds.
#pragma once

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// Processes pending and GTK events until `done` is true or `timeout` passes;
// returns `done()`.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    wxTheApp->ProcessPendingEvents();
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Whether `window` is mapped on the screen (a window manager maps a frame
// some time after Show()).
inline bool IsOnScreen(wxWindow& window) {
  GdkWindow* mapped = gtk_widget_get_window(window.GetHandle());
  return mapped != nullptr && gdk_window_is_viewable(mapped);
}

// Shows `window` and waits until it is on the screen. A window manager maps
// a frame some time after Show(), once it has told the program the size of
// the frame it draws around it, and the frame's size events come before
// that: a test that starts at once would find its windows resized under
// it, and not on the screen to take the mouse or the focus.
inline bool ShowOnScreen(wxTopLevelWindow& window, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  window.Show();
  const bool shown = PumpUntil([&window] { return IsOnScreen(window); }, timeout);
  // The manager's last word on the frame's place and size follows the map.
  PumpUntil([] { return false; }, std::chrono::milliseconds(100));
  return shown;
}

}  // namespace testsupport
