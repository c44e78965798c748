// Message boxes over wx's own message dialog: GTK 3's message dialog shows
// no icon for its message type, so the information, warning, error and
// question icons would all be lost. The alert sound goes to the display's bell.
#include "platform/ui/MessageBox.h"

#include <wx/generic/msgdlgg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <utility>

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
  const bool yesNo = request.buttons == MessageButtons::kYesNo || request.buttons == MessageButtons::kYesNoCancel;
  if (request.defaultButton == 1) style |= yesNo ? wxNO_DEFAULT : wxCANCEL_DEFAULT;
  if (request.defaultButton == 2) style |= wxCANCEL_DEFAULT;
  return style;
}

MessageAnswer AnswerFor(int result, MessageButtons buttons) {
  switch (result) {
    case wxID_YES: return MessageAnswer::kYes;
    case wxID_NO: return MessageAnswer::kNo;
    case wxID_OK: return buttons == MessageButtons::kRetryCancel ? MessageAnswer::kRetry : MessageAnswer::kOk;
    default: return MessageAnswer::kCancel;
  }
}

}  // namespace

MessageAnswer ShowMessageBox(wxWindow* parent, const MessageBoxRequest& request) {
  MessageBoxRequest shown = request;
  if (shown.caption.empty()) shown.caption = u"Quillfern";
  if (const auto& responder = Responder()) return responder(shown);
  wxGenericMessageDialog dialog(parent, ToWx(shown.text), ToWx(shown.caption), StyleFor(shown));
  if (shown.buttons == MessageButtons::kRetryCancel) dialog.SetOKCancelLabels(_("&Retry"), _("Cancel"));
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
