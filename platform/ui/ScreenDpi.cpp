// The screen's DPI for the platform DPI source.
#include "platform/ui/ScreenDpi.h"

#include <gtk/gtk.h>

#include <cmath>

#include "platform/Dpi.h"

namespace platform::ui {

int ScreenLogicalDpi() {
  // GTK lays windows out in logical pixels and the back buffers already
  // carry the device scale (GDK_SCALE), so pixel constants follow only the
  // text scale: the screen resolution GDK reports is 96 × Xft.dpi's factor ×
  // GDK_DPI_SCALE, with the device scale divided out.
  GdkScreen* screen = gdk_screen_get_default();
  const double resolution = screen ? gdk_screen_get_resolution(screen) : -1.0;
  if (!(resolution > 0.0) || resolution > 96.0 * 16) return 96;
  return static_cast<int>(std::lround(resolution));
}

void UseScreenDpi() { SetDpiSource([] { return ScreenLogicalDpi(); }); }

}  // namespace platform::ui
