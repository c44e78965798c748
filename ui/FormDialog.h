// The wiring the program's themed modal forms share: the theme's window
// colour and the forms' larger font, OK (and Return, as the default button),
// Cancel and Esc ending the dialog, and every other button and check box
// handed to the form.
#pragma once

#include <wx/dialog.h>
#include <wx/event.h>

#include <functional>

#include "ui/Theme.h"

namespace ui {

// True for Return or Enter without modifiers while no button has the focus
// (a focused button takes Return itself): the key that presses a form's
// default button.
bool IsDefaultButtonKey(const wxKeyEvent& event);

// Call from the form's constructor after Create(). `onOk` decides whether
// OK ends the dialog (it calls EndModal itself); `onControl` gets the id of
// any other button or check box.
void WireFormDialog(wxDialog& dialog, const ThemePalette& palette, std::function<void()> onOk,
                    std::function<void(int id)> onControl);

}  // namespace ui
