// Desktop-wide settings the program follows, read from the toolkit.
#pragma once

namespace platform::ui {

// The desktop's switch for interface animations (GTK's
// gtk-enable-animations); true when it cannot be read. UI thread only.
bool DesktopAnimationsEnabled();

}  // namespace platform::ui
