// Menu item ids of the program's commands. wx takes a menu item's id only
// from 0 to 32766, and the command numbers lie above that (32768 to 32999 and
// 57600 to 57699): every menu, menu bar and context menu alike, gives a
// command's item the id MenuId(command), and the window that owns the menu
// turns the item's events back into the command's own with RouteMenuIds.
#pragma once

class wxWindow;

namespace ui {

inline constexpr int kMenuIdOffset = 30000;

// The two ranges of command numbers that menus carry.
inline constexpr int kFirstCommand = 32768, kLastCommand = 32999;
inline constexpr int kFirstFrameworkCommand = 57600, kLastFrameworkCommand = 57699;

constexpr int MenuId(int command) { return command - kMenuIdOffset; }
constexpr int CommandOfMenuId(int menuId) { return menuId + kMenuIdOffset; }

// Whether wx accepts `id` as the id of a menu item (separators aside).
constexpr bool IsValidMenuItemId(int id) { return id >= 0 && id < 32767; }

// Passes the menu and update-UI events of every item id MenuId(command) that
// reach `window` on as the command's own events, processed from `window`
// upwards, so that a command's handler never sees the item id.
void RouteMenuIds(wxWindow& window);

}  // namespace ui
