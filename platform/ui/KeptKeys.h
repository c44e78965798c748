// Text boxes that keep every key typed into them: the top-level window's
// menu shortcuts and the main window's own key routing never see those keys.
#pragma once

class wxWindow;

namespace platform::ui {

// After `control`'s own key handling, a key press it left unused ends there
// instead of going on to the window's menu shortcuts (Ctrl+S and the like);
// Alt with a letter still opens the menu whose name that letter underlines.
// Typing, moving the caret, selecting, cutting, copying and pasting are the
// control's and go on as before. Call once, after creating the control.
void KeepKeysInside(wxWindow& control);

// True for a window given to KeepKeysInside.
bool KeepsKeysInside(const wxWindow* window);

}  // namespace platform::ui
