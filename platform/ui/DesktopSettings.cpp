// Desktop-wide settings read from GTK, and the dark variant asked of it.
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

void PreferDarkToolkitTheme(bool dark) {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  // Setting the value, even to what it is, makes the toolkit load its theme
  // again, which takes tens of milliseconds.
  if (ToolkitPrefersDarkTheme() == dark) return;
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

bool ToolkitPrefersDarkTheme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;
  gboolean dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark != FALSE;
}

}  // namespace platform::ui
