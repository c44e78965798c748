// Message boxes over wx's own message dialog: GTK 3's message dialog shows
// no icon for its message type, so the information, warning, error and
// question icons would all be lost. The alert sound goes to the display's bell.
#include "platform/ui/MessageBox.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/generic/msgdlgg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <utility>
#include <vector>

#include "platform/ui/WxText.h"

namespace platform::ui {
namespace {

MessageBoxResponder& Responder() {
  static MessageBoxResponder responder;
  return responder;
}

MessageBeepResponder& BeepResponder() {
  static MessageBeepResponder responder;
  return responder;
}

long StyleFor(const MessageBoxRequest& request) {
  long style = 0;
  switch (request.buttons) {
    case MessageButtons::kOk: style = wxOK; break;
    case MessageButtons::kOkCancel: style = wxOK | wxCANCEL; break;
    case MessageButtons::kYesNo: style = wxYES_NO; break;
    case MessageButtons::kYesNoCancel: style = wxYES_NO | wxCANCEL; break;
    case MessageButtons::kRetryCancel: style = wxOK | wxCANCEL; break;
  }
  switch (request.icon) {
    case MessageIcon::kNone: break;  // without an icon flag the dialog shows none
    case MessageIcon::kInformation: style |= wxICON_INFORMATION; break;
    case MessageIcon::kWarning: style |= wxICON_WARNING; break;
    case MessageIcon::kError: style |= wxICON_ERROR; break;
    case MessageIcon::kQuestion: style |= wxICON_QUESTION; break;
  }
  return style;
}

// The id of the button `request` makes the default.
int DefaultButtonId(const MessageBoxRequest& request) {
  std::vector<int> ids;
  switch (request.buttons) {
    case MessageButtons::kOk: ids = {wxID_OK}; break;
    case MessageButtons::kOkCancel:
    case MessageButtons::kRetryCancel: ids = {wxID_OK, wxID_CANCEL}; break;
    case MessageButtons::kYesNo: ids = {wxID_YES, wxID_NO}; break;
    case MessageButtons::kYesNoCancel: ids = {wxID_YES, wxID_NO, wxID_CANCEL}; break;
  }
  const bool known = request.defaultButton >= 0 && request.defaultButton < int(ids.size());
  return ids[known ? size_t(request.defaultButton) : 0];
}

MessageAnswer AnswerFor(int result, MessageButtons buttons) {
  switch (result) {
    case wxID_YES: return MessageAnswer::kYes;
    case wxID_NO: return MessageAnswer::kNo;
    case wxID_OK: return buttons == MessageButtons::kRetryCancel ? MessageAnswer::kRetry : MessageAnswer::kOk;
    default: return MessageAnswer::kCancel;
  }
}

// Raises the box and gives it the focus, through the window manager when
// one runs.
gboolean PresentBox(GtkWidget* box, GdkEvent*, gpointer) {
  gtk_window_present(GTK_WINDOW(box));
  return FALSE;
}

// The owner reached the screen after the box, as a frame does whose first
// show wx holds back until the window manager has told it the frame's size.
// A manager that took the box in before the owner knows no owner of it, and
// puts the owner, mapped last, above the box with the focus. Naming the owner
// again makes the manager read it, and the box goes back on top.
gboolean OnOwnerMapped(GtkWidget* owner, GdkEvent*, gpointer data) {
  GtkWidget* box = static_cast<GtkWidget*>(data);
  GdkWindow* window = gtk_widget_get_window(box);
  if (window == nullptr || !gtk_widget_get_visible(box)) return FALSE;
  gdk_window_set_transient_for(window, gtk_widget_get_window(owner));
  gtk_window_present(GTK_WINDOW(box));
  return FALSE;
}

// wx's message dialog with the answers the program's callers expect: Escape
// and the close button dismiss the box (wx would press Yes or OK where there
// is no Cancel button), and the box opens above its owner with the focus.
class MessageDialog : public wxGenericMessageDialog {
 public:
  MessageDialog(wxWindow* parent, const MessageBoxRequest& request)
      : wxGenericMessageDialog(parent, ToWx(request.text), ToWx(request.caption), StyleFor(request)),
        defaultId_(DefaultButtonId(request)) {
    if (request.buttons == MessageButtons::kRetryCancel) SetOKCancelLabels(_("&Retry"), _("Cancel"));
    Bind(wxEVT_CHAR_HOOK, &MessageDialog::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
  }

  bool Show(bool show = true) override {
    // The default button has the focus, so Return presses it: wx's dialog
    // can make No the default, but never Cancel.
    if (auto* button = dynamic_cast<wxButton*>(FindWindow(defaultId_)); show && button) {
      button->SetDefault();
      button->SetFocus();
    }
    const bool changed = wxGenericMessageDialog::Show(show);
    if (changed && show) {
      // wx has chosen the owner by now.
      GtkWidget* box = GetHandle();
      g_signal_connect(box, "map-event", G_CALLBACK(PresentBox), nullptr);
      if (GtkWindow* owner = gtk_window_get_transient_for(GTK_WINDOW(box))) {
        g_signal_connect_object(owner, "map-event", G_CALLBACK(OnOwnerMapped), box, GConnectFlags(0));
      }
    }
    return changed;
  }

 private:
  void OnCharHook(wxKeyEvent& event) {
    if (IsEscapeKey(event)) {
      EndModal(wxID_CANCEL);
    } else {
      event.Skip();
    }
  }

  int defaultId_;
};

}  // namespace

MessageAnswer ShowMessageBox(wxWindow* parent, const MessageBoxRequest& request) {
  MessageBoxRequest shown = request;
  if (shown.caption.empty()) shown.caption = u"Quillfern";
  if (const auto& responder = Responder()) return responder(shown);
  MessageDialog dialog(parent, shown);
  return AnswerFor(dialog.ShowModal(), shown.buttons);
}

bool AskToSaveChanges(wxWindow* parent, std::u16string question, const std::function<bool()>& save) {
  MessageBoxRequest request;
  request.text = std::move(question);
  request.buttons = MessageButtons::kYesNoCancel;
  request.icon = MessageIcon::kQuestion;
  switch (ShowMessageBox(parent, request)) {
    case MessageAnswer::kYes: return save();
    case MessageAnswer::kNo: return true;
    default: return false;
  }
}

bool AskYesNoWarning(wxWindow* parent, std::u16string_view question) {
  MessageBoxRequest request;
  request.text = question;
  request.buttons = MessageButtons::kYesNo;
  request.icon = MessageIcon::kWarning;
  request.defaultButton = 1;
  return ShowMessageBox(parent, request) == MessageAnswer::kYes;
}

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
  return std::exchange(Responder(), std::move(responder));
}

void MessageBeep(MessageIcon icon) {
  if (const auto& responder = BeepResponder()) {
    responder(icon);
    return;
  }
  wxBell();  // one sound for every kind
}

MessageBeepResponder SetMessageBeepResponder(MessageBeepResponder responder) {
  return std::exchange(BeepResponder(), std::move(responder));
}

}  // namespace platform::ui
