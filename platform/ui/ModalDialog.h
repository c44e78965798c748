// Runs the program's modal dialogs. Tests install a responder that answers a
// dialog without a person: it runs once the dialog is on screen, may fill its
// controls, and names the button to press.
#pragma once

#include <functional>

class wxDialog;

namespace platform::ui {

// Returns the id of the button to press (wxID_OK, wxID_CANCEL, ...).
using ModalDialogResponder = std::function<int(wxDialog&)>;

// Shows `dialog` modally and returns its end code. With a responder the
// dialog is shown as usual and the responder's button is pressed through the
// dialog's own button handling; a press that leaves the dialog open cancels
// it, so a test never waits.
int ShowModalDialog(wxDialog& dialog);

// Replaces the person with `responder` until reset with an empty function;
// returns the responder it replaces.
ModalDialogResponder SetModalDialogResponder(ModalDialogResponder responder);

}  // namespace platform::ui
