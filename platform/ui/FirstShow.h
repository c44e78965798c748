// The first show of a top-level window under a window manager.
#pragma once

class wxTopLevelWindow;

namespace platform::ui {

// Call just before the first Show() of a frame with a menu bar. Under a
// window manager wx defers that show until the manager has told it the size
// of its frame, and realizes the window meanwhile with a placeholder
// allocation 2 pixels wide, which GTK then hands to the menu bar when the
// show happens: GTK logs "gtk_distribute_natural_allocation: assertion
// 'extra_space >= 0' failed". Giving the window the size it is about to
// have keeps the placeholder out. Does nothing once the window is realized.
void AllocateBeforeFirstShow(wxTopLevelWindow& window);

}  // namespace platform::ui
