// Text boxes that keep their editing keys: the top-level window's menu
// shortcuts never see a key that types, moves the caret, selects, deletes,
// or copies, cuts, pastes, undoes or redoes, even when the box has no use for
// it; the window's other shortcuts (Ctrl+S and the like) work from the box.
#pragma once

class wxWindow;

namespace platform::ui {

// After `control`'s own key handling, an editing key it left unused ends
// there instead of going on to the window's menu shortcuts (so Delete or
// Ctrl+Z in the box never deletes or undoes something behind it); Alt with a
// letter still opens the menu whose name that letter underlines, and other
// keys with Ctrl, and the function keys, go on to the window. Call once,
// after creating the control.
void KeepKeysInside(wxWindow& control);

// True for a window given to KeepKeysInside.
bool KeepsKeysInside(const wxWindow* window);

}  // namespace platform::ui
