// What the picture editor's pop-up pickers (the Auto Shape and font flyouts)
// share: where they may be placed and the events that close them.
#pragma once

#include <wx/gdicmn.h>
#include <wx/popupwin.h>

#include <functional>

namespace pictureeditor::ui {

// The work area of the display that holds `point` (the first display when
// none does).
wxRect WorkAreaAt(wxPoint point);

// Closes `picker` through `close` on a right click, when the keyboard focus
// moves to another window and when the mouse capture is lost; the last two
// close after the event, since closing destroys the window.
void BindPickerDismissal(wxPopupWindow* picker, std::function<void()> close);

}  // namespace pictureeditor::ui
