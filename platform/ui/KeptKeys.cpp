// Ends the keys a text box left unused, before the menu shortcuts see them.
#include "platform/ui/KeptKeys.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace platform::ui {
namespace {

constexpr char kKeepsKeys[] = "quillfern-keeps-keys";

// Runs after the widget's own key handler, so only for a key nothing in the
// widget used. Stopping the press here keeps it from bubbling up to the
// top-level window, where it would run a menu accelerator.
gboolean EndUnusedKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer) {
  const auto modifiers = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
  if (modifiers == GDK_MOD1_MASK) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (GTK_IS_WINDOW(top)) gtk_window_mnemonic_activate(GTK_WINDOW(top), event->keyval, modifiers);
  }
  return TRUE;
}

GtkWidget* KeyWidget(const wxWindow& control) {
  // For a compound control (a multi-line text box scrolls its text view)
  // the keys go to the inner widget.
  return const_cast<wxWindow&>(control).GetConnectWidget();
}

}  // namespace

void KeepKeysInside(wxWindow& control) {
  GtkWidget* widget = KeyWidget(control);
  if (!widget || g_object_get_data(G_OBJECT(widget), kKeepsKeys)) return;
  g_object_set_data(G_OBJECT(widget), kKeepsKeys, GINT_TO_POINTER(1));
  g_signal_connect_after(widget, "key-press-event", G_CALLBACK(EndUnusedKeyPress), nullptr);
}

bool KeepsKeysInside(const wxWindow* window) {
  if (!window) return false;
  GtkWidget* widget = KeyWidget(*window);
  return widget && g_object_get_data(G_OBJECT(widget), kKeepsKeys) != nullptr;
}

}  // namespace platform::ui
