// Desktop-wide settings the program follows, read from the toolkit.
#pragma once

namespace platform::ui {

// The desktop's switch for interface animations (GTK's
// gtk-enable-animations); true when it cannot be read. UI thread only.
bool DesktopAnimationsEnabled();

// Asks the toolkit for its dark variant (GTK's
// gtk-application-prefer-dark-theme) or its light one, so that the parts of
// the window it draws itself, such as the menu bar, follow a dark theme.
// UI thread only; does nothing when the settings cannot be reached.
void PreferDarkToolkitTheme(bool dark);
// What was last asked for (false when the settings cannot be reached).
bool ToolkitPrefersDarkTheme();

}  // namespace platform::ui
