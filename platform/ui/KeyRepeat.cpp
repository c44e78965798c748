// Key repeats of a top-level window, from GTK's presses and releases.
#include "platform/ui/KeyRepeat.h"

#include <gtk/gtk.h>
#include <wx/event.h>
#include <wx/toplevel.h>

#include <set>

namespace platform::ui {
namespace {

constexpr const char* kStateKey = "quillfern-key-repeats";

struct KeyState {
  std::set<guint16> down;  // hardware key codes pressed and not released
  guint16 lastKey = 0;
  bool lastRepeats = false;
};

// Every event of the window passes here before its key presses go to the
// focused child, where wx makes the char-hook event (wx's own key handler
// on the window ends the key signals, so this listens to "event").
gboolean OnEvent(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* state = static_cast<KeyState*>(data);
  switch (event->type) {
    case GDK_KEY_PRESS:
      state->lastKey = event->key.hardware_keycode;
      state->lastRepeats = !state->down.insert(event->key.hardware_keycode).second;
      break;
    case GDK_KEY_RELEASE: state->down.erase(event->key.hardware_keycode); break;
    case GDK_FOCUS_CHANGE:
      // Keys released while another window has the focus are never reported.
      if (!event->focus_change.in) state->down.clear();
      break;
    default: break;
  }
  return FALSE;
}

}  // namespace

void WatchKeyRepeats(wxTopLevelWindow& window) {
  GtkWidget* widget = window.GetHandle();
  if (!widget || g_object_get_data(G_OBJECT(widget), kStateKey)) return;
  auto* state = new KeyState;
  g_object_set_data_full(G_OBJECT(widget), kStateKey, state, [](gpointer data) { delete static_cast<KeyState*>(data); });
  g_signal_connect(widget, "event", G_CALLBACK(OnEvent), state);
}

bool IsKeyRepeat(const wxTopLevelWindow& window, const wxKeyEvent& event) {
  GtkWidget* widget = window.GetHandle();
  const auto* state = widget ? static_cast<const KeyState*>(g_object_get_data(G_OBJECT(widget), kStateKey)) : nullptr;
  // wxGTK gives a key event the hardware key code as its raw flags.
  return state && state->lastRepeats && state->lastKey == event.GetRawKeyFlags();
}

}  // namespace platform::ui
