// Ends the editing keys a text box left unused, before the menu shortcuts see them.
#include "platform/ui/KeptKeys.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <wx/window.h>

namespace platform::ui {
namespace {

constexpr char kKeepsKeys[] = "quillfern-keeps-keys";

bool IsFunctionKey(guint key) { return key >= GDK_KEY_F1 && key <= GDK_KEY_F35; }

// Keys that move the caret or change the text, whatever Ctrl and Shift add.
bool IsCaretOrDeleteKey(guint key) {
  switch (key) {
    case GDK_KEY_Left: case GDK_KEY_Right: case GDK_KEY_Up: case GDK_KEY_Down:
    case GDK_KEY_Home: case GDK_KEY_End: case GDK_KEY_Page_Up: case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Left: case GDK_KEY_KP_Right: case GDK_KEY_KP_Up: case GDK_KEY_KP_Down:
    case GDK_KEY_KP_Home: case GDK_KEY_KP_End: case GDK_KEY_KP_Page_Up: case GDK_KEY_KP_Page_Down:
    case GDK_KEY_Insert: case GDK_KEY_KP_Insert: case GDK_KEY_Delete: case GDK_KEY_KP_Delete:
    case GDK_KEY_BackSpace:
      return true;
    default:
      return false;
  }
}

// The letters of Ctrl's editing keys: select all, copy, cut, paste, undo, redo.
bool IsEditingLetter(guint key) {
  switch (gdk_keyval_to_lower(key)) {
    case GDK_KEY_a: case GDK_KEY_c: case GDK_KEY_x: case GDK_KEY_v: case GDK_KEY_z: case GDK_KEY_y:
      return true;
    default:
      return false;
  }
}

// Typing, moving the caret, selecting, deleting and the clipboard and undo
// keys belong to the text box even when it has no use for one of them here;
// every other key with Ctrl, and the function keys, are the window's
// shortcuts (Ctrl+S saves, F3 finds again).
bool IsEditingKey(GdkModifierType modifiers, guint key) {
  if (IsFunctionKey(key)) return false;
  if ((modifiers & GDK_CONTROL_MASK) == 0) return true;
  return IsCaretOrDeleteKey(key) || IsEditingLetter(key);
}

// Runs after the widget's own key handler, so only for a key nothing in the
// widget used. Stopping an editing key here keeps it from bubbling up to the
// top-level window, where it would run a menu accelerator.
gboolean EndUnusedKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer) {
  const auto modifiers = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
  if (modifiers == GDK_MOD1_MASK) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (GTK_IS_WINDOW(top)) gtk_window_mnemonic_activate(GTK_WINDOW(top), event->keyval, modifiers);
    return TRUE;
  }
  return IsEditingKey(modifiers, event->keyval) ? TRUE : FALSE;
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
