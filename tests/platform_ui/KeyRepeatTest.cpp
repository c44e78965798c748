#include "platform/ui/KeyRepeat.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/frame.h>

#include "tests/support/WxTestSupport.h"

namespace {

// What GTK delivers to the window for a key: a press (again and again while
// it is held) and one release.
void Deliver(wxFrame& frame, GdkEventType type, guint16 keycode) {
  GdkEvent* event = gdk_event_new(type);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(frame.GetHandle())));
  event->key.keyval = GDK_KEY_Escape;
  event->key.hardware_keycode = keycode;
  gtk_widget_event(frame.GetHandle(), event);
  gdk_event_free(event);
}

bool Repeats(wxFrame& frame, guint16 keycode) {
  wxKeyEvent event(wxEVT_CHAR_HOOK);
  event.m_rawFlags = keycode;
  return platform::ui::IsKeyRepeat(frame, event);
}

// A key held down repeats its press until it is released; another key, or
// a window not watched, never counts as a repeat.
TEST(KeyRepeat, APressBeforeTheReleaseRepeats) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "keys", wxDefaultPosition, wxSize(200, 100));
  ASSERT_TRUE(testsupport::ShowOnScreen(*frame));
  EXPECT_FALSE(Repeats(*frame, 9));
  platform::ui::WatchKeyRepeats(*frame);
  Deliver(*frame, GDK_KEY_PRESS, 9);
  EXPECT_FALSE(Repeats(*frame, 9));
  Deliver(*frame, GDK_KEY_PRESS, 9);
  EXPECT_TRUE(Repeats(*frame, 9));
  EXPECT_FALSE(Repeats(*frame, 36));  // the event is of another key
  Deliver(*frame, GDK_KEY_RELEASE, 9);
  Deliver(*frame, GDK_KEY_PRESS, 9);
  EXPECT_FALSE(Repeats(*frame, 9));
  testsupport::DestroyAndWait(frame);
}

}  // namespace
