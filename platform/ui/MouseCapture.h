// Mouse capture that a window's drags can rely on. The windowing system can
// only grab the pointer for a window that is on the screen: under a window
// manager a frame is mapped some time after Show(), and a press that arrives
// before that (or one sent by a test) must not leave wx believing in a
// capture that was never made, which it would later report on a deleted
// window.
#pragma once

class wxWindow;

namespace platform::ui {

// Captures the mouse for `window` unless it already holds it; false, with
// nothing captured, while the window is not yet on the screen. The drag
// then goes on without a capture: it sees the pointer while it stays over
// the window. UI thread only.
bool CaptureMouseIfShown(wxWindow& window);

}  // namespace platform::ui
