// Telling a key held down from a fresh press in a top-level window's
// wxEVT_CHAR_HOOK handler. wx 3.2 leaves wxKeyEvent::IsAutoRepeat() unset for
// those events on GTK (reading it is undefined); the window's own key
// releases tell instead: a press of a key that was not released since its
// last press repeats it.
#pragma once

class wxKeyEvent;
class wxTopLevelWindow;

namespace platform::ui {

// Starts following `window`'s key presses and releases; call once, after
// the window was created. UI thread only.
void WatchKeyRepeats(wxTopLevelWindow& window);

// True when `event`, a key press reaching `window`, repeats a key held down.
// False for a window not watched.
bool IsKeyRepeat(const wxTopLevelWindow& window, const wxKeyEvent& event);

}  // namespace platform::ui
