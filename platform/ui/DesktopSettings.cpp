// Desktop-wide settings read from GTK.
#include "platform/ui/DesktopSettings.h"

#include <gtk/gtk.h>

namespace platform::ui {

bool DesktopAnimationsEnabled() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return true;
  gboolean on = TRUE;
  g_object_get(settings, "gtk-enable-animations", &on, nullptr);
  return on != FALSE;
}

}  // namespace platform::ui
