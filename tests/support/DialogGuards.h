// Guards for the platform layer's message-box and modal-dialog hooks: a test
// answers the boxes and dialogs it opens, and the guard puts back whatever
// answered before, so the "unexpected message box" failure of the window
// tests stays on for the tests after it.
#pragma once

#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalDialog.h"
#include "tests/support/ResponderGuard.h"

namespace testing_support {

using MessageBoxGuard = ResponderGuard<platform::ui::MessageBoxResponder, &platform::ui::SetMessageBoxResponder>;
using ModalDialogGuard = ResponderGuard<platform::ui::ModalDialogResponder, &platform::ui::SetModalDialogResponder>;

}  // namespace testing_support
