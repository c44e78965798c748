// Helpers for window tests: pumping events until a condition holds.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace testsupport {

// How long a window test waits for something that should happen at once: a
// busy shared machine can hold a test up for seconds, and a wait that
// succeeds ends as soon as its condition holds.
inline constexpr std::chrono::seconds kWaitBound{20};

// Processes pending and GTK events until `done` is true or `timeout` passes;
// returns `done()`. The caller names the bound and says, when it passes,
// what did not happen.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    wxTheApp->ProcessPendingEvents();
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Pumps events until `done` is true; when `bound` passes first, records a
// test failure saying that `what` did not happen and returns false.
inline bool WaitUntil(std::string_view what, const std::function<bool()>& done,
                      std::chrono::milliseconds bound = kWaitBound) {
  if (PumpUntil(done, bound)) return true;
  ADD_FAILURE() << "waited " << std::chrono::duration<double>(bound).count() << " s, but never: " << what;
  return false;
}

// Handles every event posted so far and lets an idle pass follow: posts a
// marker behind them and pumps until it has run and nothing posted is left.
// What a handler posts for later (a mailbox delivery, a CallAfter) has then
// happened; what waits for a timer or the screen has not, necessarily.
inline bool PumpUntilIdle() {
  const auto ran = std::make_shared<bool>(false);
  wxTheApp->CallAfter([ran] { *ran = true; });
  return WaitUntil("the events posted so far are handled",
                   [ran] { return *ran && !wxTheApp->HasPendingEvents(); });
}

// Waits until the display has carried out every request made so far, and
// the program has handled the events they caused (focus, activation,
// mapping) and what its handlers posted for later. What a window manager
// does in answer comes in its own time.
inline bool SyncWithDisplay() {
  gdk_display_sync(gdk_display_get_default());
  return PumpUntilIdle();
}

// Asks `window` and its children to paint and waits until the screen's next
// paint cycle of its top-level window is over, so what windows lay out as
// they paint (a strip's buttons, a view's lines) is current and the screen
// shows it; `what` names the window in the failure.
inline bool RepaintAndWait(wxWindow& window, std::string_view what) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(window.GetHandle());
  if (clock == nullptr) {
    ADD_FAILURE() << "not on the screen, so never painted: " << what;
    return false;
  }
  int cycles = 0;
  const gulong handler = g_signal_connect(
      clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer count) { ++*static_cast<int*>(count); }), &cycles);
  window.Refresh();
  const bool painted = WaitUntil(std::string("a paint of ").append(what), [&cycles] { return cycles > 0; });
  g_signal_handler_disconnect(clock, handler);
  return painted;
}

// Moves the mouse pointer to `at` in `window`'s client coordinates as a
// person's hand would, through the display's input (a warp of the pointer
// reaches no window as a move), and waits until the display has it there and
// the events the move caused (motion, enter and leave) are handled.
inline bool MovePointerAndWait(wxWindow& window, wxPoint at) {
  const wxPoint target = window.ClientToScreen(at);
  wxUIActionSimulator().MouseMove(target);
  if (!WaitUntil("the mouse pointer reaches where it was moved", [target] { return wxGetMousePosition() == target; }))
    return false;
  return PumpUntilIdle();
}

// Destroys the top-level `window` and waits until it is deleted, which wx
// does in an idle pass: nothing of it outlives the test that made it.
inline bool DestroyAndWait(wxTopLevelWindow* window) {
  window->Destroy();
  return WaitUntil("the destroyed window is deleted", [window] { return !wxPendingDelete.Member(window); });
}

// Whether `window` is mapped on the screen (a window manager maps a frame
// some time after Show()).
inline bool IsOnScreen(wxWindow& window) {
  GdkWindow* mapped = gtk_widget_get_window(window.GetHandle());
  return mapped != nullptr && gdk_window_is_viewable(mapped);
}

// Shows `window` and waits until it is on the screen with its place and size
// settled. A window manager maps a frame some time after Show(), once it has
// told the program the size of the frame it draws around it, and its last
// word on the frame's place and size can follow the map: wx, waiting for the
// frame's extents, maps a top-level window at a placeholder size of a pixel
// or two and asks for its real size only afterwards, and the manager answers
// that request in its own time, after any round trip to the display. A test
// that starts at once would find its windows resized under it, and not on
// the screen to take the mouse or the focus. GTK holds back the window's
// paint cycles while a size it asked for is unanswered, so settled means two
// paint cycles in a row, each after a round trip to the display, found the
// same place and size, and GTK has laid the window out at the size the
// display gives it.
inline bool ShowOnScreen(wxTopLevelWindow& window, std::chrono::milliseconds bound = kWaitBound) {
  window.Show();
  if (!WaitUntil("the window is mapped on the screen", [&window] { return IsOnScreen(window); }, bound)) return false;
  struct Geometry {
    wxRect rect;
    wxSize client;
    int width = 0, height = 0;                    // what the display says
    int allocatedWidth = 0, allocatedHeight = 0;  // what GTK laid out
    bool operator==(const Geometry&) const = default;
  };
  GtkWidget* widget = window.GetHandle();
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
  if (clock == nullptr) {
    ADD_FAILURE() << "a mapped window without a frame clock";
    return false;
  }
  int cycles = 0;
  const gulong handler = g_signal_connect(
      clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer count) { ++*static_cast<int*>(count); }), &cycles);
  gtk_widget_queue_draw(widget);
  std::optional<Geometry> last;
  const bool settled = WaitUntil(
      "the window's place and size settle after it is mapped",
      [&window, widget, &cycles, &last] {
        if (cycles == 0) return false;
        gdk_display_sync(gdk_display_get_default());
        GdkWindow* mapped = gtk_widget_get_window(widget);
        if (mapped == nullptr) return false;
        const Geometry now{window.GetRect(),
                           window.GetClientSize(),
                           gdk_window_get_width(mapped),
                           gdk_window_get_height(mapped),
                           gtk_widget_get_allocated_width(widget),
                           gtk_widget_get_allocated_height(widget)};
        const bool same = last == now && now.width == now.allocatedWidth && now.height == now.allocatedHeight;
        last = now;
        cycles = 0;
        gtk_widget_queue_draw(widget);
        return same;
      },
      bound);
  g_signal_handler_disconnect(clock, handler);
  return settled;
}

}  // namespace testsupport
