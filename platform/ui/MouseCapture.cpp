// Mouse capture guarded against windows the windowing system cannot grab for.
#include "platform/ui/MouseCapture.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace platform::ui {

namespace {

// The GDK window wx grabs the pointer for, or null while there is none.
GdkWindow* GrabTarget(wxWindow& window) {
  if (GdkWindow* drawing = window.GTKGetDrawingWindow()) return drawing;
  GtkWidget* widget = window.GetConnectWidget();
  return widget ? gtk_widget_get_window(widget) : nullptr;
}

}  // namespace

bool CaptureMouseIfShown(wxWindow& window) {
  if (window.HasCapture()) return true;
  GdkWindow* target = GrabTarget(window);
  if (!target || !gdk_window_is_viewable(target)) return false;
  window.CaptureMouse();
  return window.HasCapture();
}

PopupGrab::PopupGrab(wxWindow& popup) {
  GtkWidget* widget = popup.GetHandle();
  if (!widget) return;
  widget_ = GTK_WIDGET(g_object_ref(widget));
  gtk_grab_add(widget_);
}

PopupGrab::~PopupGrab() {
  if (!widget_) return;
  gtk_grab_remove(widget_);
  g_object_unref(widget_);
}

}  // namespace platform::ui
