/*
 * Places pop-up pickers and closes them: one function finds a display's work area, the other binds
 * the events that dismiss a picker through the caller's callback.
 */
#include "pictureeditor/ui/PickerPopup.h"

#include <wx/display.h>

namespace pictureeditor::ui {

wxRect WorkAreaAt(wxPoint point) {
  const int display = wxDisplay::GetFromPoint(point);
  return wxDisplay(display == wxNOT_FOUND ? 0 : unsigned(display)).GetClientArea();
}

void BindPickerDismissal(wxPopupWindow* picker, std::function<void()> close) {
  picker->Bind(wxEVT_RIGHT_DOWN, [close](wxMouseEvent&) { close(); });
  picker->Bind(wxEVT_KILL_FOCUS, [picker, close](wxFocusEvent& e) {
    e.Skip();
    wxWindow* focus = wxWindow::FindFocus();
    // A null focus, or focus on the picker itself, leaves it open.
    if (focus && focus != picker) picker->CallAfter(close);
  });
  picker->Bind(wxEVT_MOUSE_CAPTURE_LOST, [picker, close](wxMouseCaptureLostEvent&) { picker->CallAfter(close); });
}

}  // namespace pictureeditor::ui
