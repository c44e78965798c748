// Mouse capture that a window's drags can rely on. The windowing system can
// only grab the pointer for a window that is on the screen: under a window
// manager a frame is mapped some time after Show(), and a press that arrives
// before that (or one sent by a test) must not leave wx believing in a
// capture that was never made, which it would later report on a deleted
// window.
#pragma once

typedef struct _GtkWidget GtkWidget;
class wxWindow;

namespace platform::ui {

// Captures the mouse for `window` unless it already holds it; false, with
// nothing captured, while the window is not yet on the screen. The drag
// then goes on without a capture: it sees the pointer while it stays over
// the window. UI thread only.
bool CaptureMouseIfShown(wxWindow& window);

// While it lives, a shown popup window takes the pointer and the keys of its
// window group. A modal dialog keeps every event of its group for itself, so
// without this a popup opened from a dialog would never see a click or a
// key. UI thread only.
class PopupGrab {
 public:
  explicit PopupGrab(wxWindow& popup);
  ~PopupGrab();
  PopupGrab(const PopupGrab&) = delete;
  PopupGrab& operator=(const PopupGrab&) = delete;

 private:
  GtkWidget* widget_ = nullptr;
};

}  // namespace platform::ui
