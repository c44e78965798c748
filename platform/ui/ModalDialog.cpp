/*
 * Runs a dialog's modal loop and, when a responder is installed, queues its answer to be delivered
 * as a button event inside that loop.
 */
#include "platform/ui/ModalDialog.h"

#include <wx/dialog.h>

namespace platform::ui {

namespace {

ModalDialogResponder& Responder() {
  static ModalDialogResponder responder;
  return responder;
}

}  // namespace

int ShowModalDialog(wxDialog& dialog) {
  if (const ModalDialogResponder responder = Responder()) {
    // Queued first because ShowModal blocks until the dialog ends; the copied responder stays
    // valid if another is installed meanwhile.
    dialog.CallAfter([&dialog, responder] {
      const int id = responder(dialog);
      wxCommandEvent press(wxEVT_BUTTON, id);
      press.SetEventObject(dialog.FindWindow(id));
      dialog.GetEventHandler()->ProcessEvent(press);
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
  }
  return dialog.ShowModal();
}

ModalDialogResponder SetModalDialogResponder(ModalDialogResponder responder) {
  ModalDialogResponder previous = std::move(Responder());
  Responder() = std::move(responder);
  return previous;
}

}  // namespace platform::ui
