// A real allocation for a top-level window before its first show.
#include "platform/ui/FirstShow.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace platform::ui {

void AllocateBeforeFirstShow(wxTopLevelWindow& window) {
  GtkWidget* widget = window.GetHandle();
  if (!widget || gtk_widget_get_realized(widget)) return;
  const wxSize size = window.GetSize();
  if (size.x <= 2 || size.y <= 1) return;
  GtkAllocation allocation{0, 0, size.x, size.y};
  gtk_widget_set_allocation(widget, &allocation);
}

}  // namespace platform::ui
