// Message boxes as a person sees them: the text, and the icon each kind of
// message asks for.
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/DialogGuards.h"

namespace {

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

}  // namespace
