// The wiring the program's themed modal forms share: the theme's window
// colour and the forms' larger font, OK (and Return, as the default button),
// Cancel and Esc ending the dialog, and every other button and check box
// handed to the form.
#pragma once

#include <wx/dialog.h>
#include <wx/event.h>

#include <functional>

#include "ui/Theme.h"

class wxFont;

namespace ui {

// The font of the dialog templates the themed dialogs start from ("MS Shell
// Dlg" 8 point, which is DejaVu Sans here); each dialog enlarges it by its
// own factor. Their geometry is drawn for it: the desktop's own interface
// font, commonly 10 or 11 point, would make every row taller and every label
// wider than the dialogs are laid out for. The desktop's text scale still
// applies, as it does to every pixel constant.
wxFont DialogTemplateFont();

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
