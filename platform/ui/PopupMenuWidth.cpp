#include "platform/ui/PopupMenuWidth.h"

#include <gtk/gtk.h>
#include <wx/menu.h>

namespace platform::ui {

int PopupMenuWidth(wxMenu& menu) {
  // The menu is hidden until it pops up, and the toolkit answers 0 for the
  // size of a hidden widget; its class measures its items all the same.
  int minimum = 0, natural = 0;
  GTK_WIDGET_GET_CLASS(menu.m_menu)->get_preferred_width(menu.m_menu, &minimum, &natural);
  return natural;
}

}  // namespace platform::ui
