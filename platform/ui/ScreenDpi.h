// Installs the screen as the DPI source: 96 times the main display's content
// scale factor.
#pragma once

namespace platform::ui {

// The installed source asks wx, so CurrentDpi() must then be called on the
// UI thread.
void UseScreenDpi();

}  // namespace platform::ui
