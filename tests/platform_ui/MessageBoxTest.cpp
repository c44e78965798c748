// Message boxes as a person sees them: the text, the icon each kind of
// message asks for, the answer each key and button gives, and where the box
// stands among the windows.
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/DialogGuards.h"
#include "tests/support/WxTestSupport.h"
// Last: Xlib's macros (None, Bool, Status, True) would rename what follows.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

using platform::ui::MessageAnswer;
using platform::ui::MessageButtons;
using platform::ui::MessageIcon;

// What the box on screen held when it was closed.
struct ShownBox {
  bool closed = false;
  bool drawnByWx = false;  // GTK's own message dialog shows no icon
  std::vector<wxImage> icons;
  std::string text;
};

void Collect(wxWindow& window, ShownBox& box) {
  for (wxWindow* child : window.GetChildren()) {
    if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child); bitmap && bitmap->GetBitmap().IsOk()) {
      box.icons.push_back(bitmap->GetBitmap().ConvertToImage());
    }
    if (auto* label = dynamic_cast<wxStaticText*>(child)) box.text += label->GetLabel().utf8_string();
    Collect(*child, box);
  }
}

// Looks for the open box from the box's own event loop and closes it with
// OK, whichever kind of dialog it is.
gboolean CloseTheBox(gpointer data) {
  ShownBox& box = *static_cast<ShownBox*>(data);
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (!dialog || !dialog->IsModal()) continue;
    box.drawnByWx = true;
    Collect(*dialog, box);
    dialog->EndModal(wxID_OK);
    box.closed = true;
    return G_SOURCE_REMOVE;
  }
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    auto* widget = static_cast<GtkWidget*>(item->data);
    if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget)) {
      gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
      box.closed = true;
    }
  }
  g_list_free(windows);
  return box.closed ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

bool SameImage(const wxImage& a, const wxImage& b) {
  return a.GetSize() == b.GetSize() && std::memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

// Each kind of message shows its own icon beside the text, and a plain
// message none.
TEST(MessageBox, EachKindOfMessageShowsItsOwnIcon) {
  const testing_support::MessageBoxGuard person{{}};
  const MessageIcon kinds[] = {MessageIcon::kNone, MessageIcon::kInformation, MessageIcon::kWarning,
                               MessageIcon::kError, MessageIcon::kQuestion};
  std::vector<wxImage> icons;
  for (const MessageIcon kind : kinds) {
    SCOPED_TRACE(int(kind));
    ShownBox box;
    g_timeout_add(10, CloseTheBox, &box);
    platform::ui::MessageBoxRequest request;
    request.text = u"The PDF was saved, but it could not be opened.";
    request.icon = kind;
    EXPECT_EQ(platform::ui::ShowMessageBox(nullptr, request), platform::ui::MessageAnswer::kOk);
    ASSERT_TRUE(box.closed);
    ASSERT_TRUE(box.drawnByWx) << "the box was GTK's own message dialog, which shows no icon";
    EXPECT_EQ(box.text, "The PDF was saved, but it could not be opened.");
    ASSERT_EQ(box.icons.size(), kind == MessageIcon::kNone ? 0u : 1u);
    if (kind == MessageIcon::kNone) continue;
    for (const wxImage& other : icons) EXPECT_FALSE(SameImage(box.icons[0], other)) << "two kinds share an icon";
    icons.push_back(box.icons[0]);
  }
}

// The open message box; null when there is none.
wxDialog* OpenBox() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) return dialog;
  }
  return nullptr;
}

// Someone at the screen while a box is open: from the box's own event loop,
// `step` is tried again and again with the box until it says it is done.
// When it is not done within the wait bound the box is closed, and
// `gaveUp` says so.
class Person {
 public:
  explicit Person(std::function<bool(wxDialog&)> step) : step_(std::move(step)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      wxDialog* box = OpenBox();
      if (done_ || box == nullptr) return;
      if (std::chrono::steady_clock::now() > deadline_) {
        gaveUp = true;
        box->EndModal(wxID_CANCEL);
      } else {
        done_ = step_(*box);
      }
    });
    timer_.Start(10);
  }
  ~Person() { timer_.Stop(); }
  bool gaveUp = false;

 private:
  std::function<bool(wxDialog&)> step_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + testsupport::kWaitBound;
  bool done_ = false;
  wxTimer timer_;
};

Display* XDisplayOfProgram() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

Window XWindowOf(wxWindow& window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(window.GetHandle());
  return gdkWindow ? gdk_x11_window_get_xid(gdkWindow) : 0;
}

// Asks `box` to close as a window manager's close button does.
void SendCloseRequest(wxDialog& box) {
  Display* display = XDisplayOfProgram();
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = XWindowOf(box);
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, close.xclient.window, False, NoEventMask, &close);
  XFlush(display);
}

// Whether the keys typed now reach `box`: it is the active window and one of
// its buttons has the focus.
bool TakesKeys(wxDialog& box) {
  wxWindow* focus = wxWindow::FindFocus();
  return box.IsActive() && focus != nullptr && wxGetTopLevelParent(focus) == &box;
}

enum class Act { kEscape, kReturn, kCloseButton, kClick };

const char* Name(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return "OK";
    case MessageButtons::kOkCancel: return "OK, Cancel";
    case MessageButtons::kYesNo: return "Yes, No";
    case MessageButtons::kYesNoCancel: return "Yes, No, Cancel";
    case MessageButtons::kRetryCancel: return "Retry, Cancel";
  }
  return "";
}

const char* Name(Act act) {
  switch (act) {
    case Act::kEscape: return "Escape";
    case Act::kReturn: return "Return";
    case Act::kCloseButton: return "close button";
    case Act::kClick: return "click";
  }
  return "";
}

// Escape and the close button dismiss a box whatever its buttons: the
// answer is Cancel, never the Yes or OK that a box without a Cancel button
// would have pressed. Return presses the default button, and a click the
// button clicked. Real keys, a real click, and the close request a window
// manager sends.
TEST(MessageBox, EscapeAndTheCloseButtonDismissEveryKindOfBox) {
  struct Case {
    MessageButtons buttons;
    int defaultButton;
    Act act;
    int clicked;  // the id of the button clicked
    MessageAnswer answer;
  };
  const Case cases[] = {
      {MessageButtons::kOk, 0, Act::kEscape, 0, MessageAnswer::kCancel},
      {MessageButtons::kOk, 0, Act::kCloseButton, 0, MessageAnswer::kCancel},
      {MessageButtons::kOk, 0, Act::kReturn, 0, MessageAnswer::kOk},
      {MessageButtons::kOk, 0, Act::kClick, wxID_OK, MessageAnswer::kOk},
      {MessageButtons::kOkCancel, 0, Act::kEscape, 0, MessageAnswer::kCancel},
      {MessageButtons::kOkCancel, 0, Act::kCloseButton, 0, MessageAnswer::kCancel},
      {MessageButtons::kOkCancel, 0, Act::kReturn, 0, MessageAnswer::kOk},
      {MessageButtons::kOkCancel, 1, Act::kReturn, 0, MessageAnswer::kCancel},
      {MessageButtons::kOkCancel, 0, Act::kClick, wxID_OK, MessageAnswer::kOk},
      {MessageButtons::kOkCancel, 0, Act::kClick, wxID_CANCEL, MessageAnswer::kCancel},
      {MessageButtons::kYesNo, 0, Act::kEscape, 0, MessageAnswer::kCancel},
      {MessageButtons::kYesNo, 1, Act::kEscape, 0, MessageAnswer::kCancel},
      {MessageButtons::kYesNo, 0, Act::kCloseButton, 0, MessageAnswer::kCancel},
      {MessageButtons::kYesNo, 1, Act::kCloseButton, 0, MessageAnswer::kCancel},
      {MessageButtons::kYesNo, 0, Act::kReturn, 0, MessageAnswer::kYes},
      {MessageButtons::kYesNo, 1, Act::kReturn, 0, MessageAnswer::kNo},
      {MessageButtons::kYesNo, 0, Act::kClick, wxID_YES, MessageAnswer::kYes},
      {MessageButtons::kYesNo, 0, Act::kClick, wxID_NO, MessageAnswer::kNo},
      {MessageButtons::kYesNoCancel, 0, Act::kEscape, 0, MessageAnswer::kCancel},
      {MessageButtons::kYesNoCancel, 0, Act::kCloseButton, 0, MessageAnswer::kCancel},
      {MessageButtons::kYesNoCancel, 0, Act::kReturn, 0, MessageAnswer::kYes},
      {MessageButtons::kYesNoCancel, 1, Act::kReturn, 0, MessageAnswer::kNo},
      {MessageButtons::kYesNoCancel, 2, Act::kReturn, 0, MessageAnswer::kCancel},
      {MessageButtons::kYesNoCancel, 0, Act::kClick, wxID_YES, MessageAnswer::kYes},
      {MessageButtons::kYesNoCancel, 0, Act::kClick, wxID_NO, MessageAnswer::kNo},
      {MessageButtons::kYesNoCancel, 0, Act::kClick, wxID_CANCEL, MessageAnswer::kCancel},
      {MessageButtons::kRetryCancel, 0, Act::kEscape, 0, MessageAnswer::kCancel},
      {MessageButtons::kRetryCancel, 0, Act::kCloseButton, 0, MessageAnswer::kCancel},
      {MessageButtons::kRetryCancel, 0, Act::kReturn, 0, MessageAnswer::kRetry},
      {MessageButtons::kRetryCancel, 1, Act::kReturn, 0, MessageAnswer::kCancel},
      {MessageButtons::kRetryCancel, 0, Act::kClick, wxID_OK, MessageAnswer::kRetry},  // the Retry button
      {MessageButtons::kRetryCancel, 0, Act::kClick, wxID_CANCEL, MessageAnswer::kCancel},
  };
  const testing_support::MessageBoxGuard person{{}};
  wxUIActionSimulator input;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Name(c.buttons) << " with button " << c.defaultButton << " the default, "
                                    << Name(c.act) << (c.act == Act::kClick ? " on the button with id " : "")
                                    << (c.act == Act::kClick ? std::to_string(c.clicked) : ""));
    wxPoint aim;  // where the pointer was sent to click
    const Person someone([&](wxDialog& box) {
      if (!TakesKeys(box)) return false;
      switch (c.act) {
        case Act::kEscape: input.Char(WXK_ESCAPE); return true;
        case Act::kReturn: input.Char(WXK_RETURN); return true;
        case Act::kCloseButton: SendCloseRequest(box); return true;
        case Act::kClick: {
          // The box may still be moving into place: the click waits until
          // the pointer is on the button where it is now.
          wxWindow* button = box.FindWindow(c.clicked);
          if (button == nullptr) return false;
          const wxPoint middle = button->GetScreenRect().GetPosition() + button->GetSize() / 2;
          if (middle != aim) {
            aim = middle;
            input.MouseMove(aim);
            return false;
          }
          if (wxGetMousePosition() != aim) return false;
          input.MouseClick();
          return true;
        }
      }
      return true;
    });
    platform::ui::MessageBoxRequest request;
    request.text = u"Delete the connection \"Local\"?";
    request.buttons = c.buttons;
    request.icon = MessageIcon::kQuestion;
    request.defaultButton = c.defaultButton;
    const MessageAnswer answer = platform::ui::ShowMessageBox(nullptr, request);
    ASSERT_FALSE(someone.gaveUp) << "the box never took the keys, or stayed open after them";
    EXPECT_EQ(answer, c.answer);
  }
}

// Where a box stands among the windows: told by the window manager when one
// runs, else by the X server.
struct Standing {
  bool managed = false;  // a window manager runs
  bool ownerShown = false;
  bool boxAboveOwner = false;
  bool boxHasFocus = false;
  std::string order;  // the windows from the bottom up, for a failure's message

  bool Right() const { return ownerShown && boxAboveOwner && boxHasFocus; }
};

std::vector<Window> RootWindowList(Display* display, const char* property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Window> windows;
  if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, property, False), 0, 4096, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (format == 32) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      windows.assign(items, items + count);
    }
    XFree(data);
  }
  return windows;
}

Standing StandingOf(Window owner, Window box) {
  Display* display = XDisplayOfProgram();
  Standing standing;
  standing.managed = !RootWindowList(display, "_NET_SUPPORTING_WM_CHECK").empty();
  std::vector<Window> stacking;
  if (standing.managed) {
    stacking = RootWindowList(display, "_NET_CLIENT_LIST_STACKING");
    const std::vector<Window> active = RootWindowList(display, "_NET_ACTIVE_WINDOW");
    standing.boxHasFocus = !active.empty() && active.front() == box;
  } else {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) && children != nullptr) {
      stacking.assign(children, children + count);
      XFree(children);
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    standing.boxHasFocus = focus == box;
  }
  XWindowAttributes attributes{};
  const auto ownerAt = std::find(stacking.begin(), stacking.end(), owner);
  standing.ownerShown = ownerAt != stacking.end() && XGetWindowAttributes(display, owner, &attributes) &&
                        attributes.map_state == IsViewable;
  const auto boxAt = std::find(stacking.begin(), stacking.end(), box);
  standing.boxAboveOwner = boxAt != stacking.end() && ownerAt < boxAt;
  for (const Window window : stacking) {
    if (window == owner || window == box) standing.order += window == owner ? " owner" : " box";
  }
  return standing;
}

// A box opens above its owner and takes the focus, whether the owner is on
// the screen already, is just being shown (as the main window is when the
// program asks its first question at start), or reaches the screen only
// after the box (as a frame does whose first show wx holds back until the
// window manager has told it the size of its frame): the owner mapped last
// must not stay above the box.
TEST(MessageBox, OpensAboveItsOwnerWithTheFocus) {
  enum class Owner { kOnScreen, kBeingShown, kAfterTheBox };
  struct Case {
    const char* name;
    Owner owner;
  };
  const Case cases[] = {{"a frame on the screen", Owner::kOnScreen},
                        {"a frame just being shown", Owner::kBeingShown},
                        {"a frame that reaches the screen after the box", Owner::kAfterTheBox}};
  const testing_support::MessageBoxGuard person{{}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Quillfern", wxDefaultPosition, wxSize(700, 500));
    if (c.owner == Owner::kBeingShown) {
      frame->Show();
    } else {
      ASSERT_TRUE(testsupport::ShowOnScreen(*frame));
    }
    if (c.owner == Owner::kAfterTheBox) {
      // Shown for wx, as a frame is while wx holds its first show back, but
      // off the screen.
      gtk_widget_hide(frame->GetHandle());
      ASSERT_TRUE(testsupport::WaitUntil("the frame leaves the screen", [&] {
        gdk_display_sync(gdk_display_get_default());
        return !StandingOf(XWindowOf(*frame), 0).ownerShown;
      }));
    }
    Standing last;
    bool right = false;
    {
      bool ownerShown = c.owner != Owner::kAfterTheBox;
      const Person someone([&](wxDialog& box) {
        last = StandingOf(XWindowOf(*frame), XWindowOf(box));
        if (!ownerShown && last.boxHasFocus) {
          gtk_widget_show(frame->GetHandle());
          ownerShown = true;
          return false;
        }
        if (!ownerShown || !last.Right()) return false;
        right = true;
        box.EndModal(wxID_OK);
        return true;
      });
      platform::ui::MessageBoxRequest request;
      request.text = u"Quillfern found an automatic backup.\n\nRecover it?";
      request.buttons = MessageButtons::kYesNo;
      request.icon = MessageIcon::kQuestion;
      platform::ui::ShowMessageBox(frame, request);
    }
    EXPECT_TRUE(right) << (last.managed ? "as the window manager says" : "as the X server says")
                       << ": owner on the screen " << last.ownerShown << ", box above it " << last.boxAboveOwner
                       << ", box with the focus " << last.boxHasFocus << ", from the bottom up:" << last.order;
    ASSERT_TRUE(testsupport::DestroyAndWait(frame));
  }
}

}  // namespace
