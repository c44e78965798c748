// Installs the screen as the DPI source: the logical DPI, 96 times the
// desktop's text scale factor (Xft.dpi, GDK_DPI_SCALE), never the device
// scale factor (GDK_SCALE), which GTK and the back buffers apply themselves.
#pragma once

namespace platform::ui {

// The logical DPI of the default screen; 96 when GTK reports none.
// UI thread only.
int ScreenLogicalDpi();

// The installed source asks GTK, so CurrentDpi() must then be called on the
// UI thread.
void UseScreenDpi();

}  // namespace platform::ui
