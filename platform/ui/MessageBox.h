// Modal message boxes with the Windows button sets and answers the program's
// commands expect, and the alert sound of a command that found nothing. Tests
// install responders that answer without a person and record what was asked.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class wxWindow;

namespace platform::ui {

enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel };
enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class MessageAnswer { kOk = 1, kCancel = 2, kRetry = 4, kYes = 6, kNo = 7 };

struct MessageBoxRequest {
  std::u16string text;
  std::u16string caption;
  MessageButtons buttons = MessageButtons::kOk;
  MessageIcon icon = MessageIcon::kNone;
  // Which button has the focus: 0 the first, 1 the second, 2 the third.
  int defaultButton = 0;
};

using MessageBoxResponder = std::function<MessageAnswer(const MessageBoxRequest&)>;

// Shows the box on the UI thread, above `parent` (which may be null) and with
// the focus; the caption defaults to "Quillfern". Escape and the window's
// close button dismiss the box whatever its buttons: the answer is then
// kCancel, also for a box without a Cancel button, never Yes, No or OK.
MessageAnswer ShowMessageBox(wxWindow* parent, const MessageBoxRequest& request);

// Asks `question` with Yes, No and Cancel and the question icon, before
// unsaved changes would be dropped: Yes answers what `save` answers (false
// when nothing was saved), No true (go on without saving), Cancel false.
bool AskToSaveChanges(wxWindow* parent, std::u16string question, const std::function<bool()>& save);

// Asks `question` with Yes and No, the warning icon and No the default, before
// a step that replaces or removes something; answers whether Yes was chosen
// (false also when the box was dismissed).
bool AskYesNoWarning(wxWindow* parent, std::u16string_view question);

// Replaces the dialog with `responder` until reset with an empty function;
// returns the responder it replaces.
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);

using MessageBeepResponder = std::function<void(MessageIcon)>;

// Sounds the desktop's alert for a message of kind `icon`, without a box.
void MessageBeep(MessageIcon icon);

// Takes the alert in place of the sound until reset with an empty function;
// returns the responder it replaces.
MessageBeepResponder SetMessageBeepResponder(MessageBeepResponder responder);

}  // namespace platform::ui
