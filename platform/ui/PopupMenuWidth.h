// The width a popup menu takes on screen, for menus lined up by their right
// edge (wxWidgets places a popup menu by its top-left corner only).
#pragma once

class wxMenu;

namespace platform::ui {

// The width `menu` pops up at, in window pixels.
int PopupMenuWidth(wxMenu& menu);

}  // namespace platform::ui
