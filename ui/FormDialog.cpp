/*
 * Gives a modal form its colour, font and event wiring. Buttons and check boxes arrive as command
 * events, while Return and Esc are caught in the char hook, before the focused control sees them.
 * The handlers keep copies of both callbacks and a reference to the dialog, so whatever the
 * callbacks capture must live as long as the dialog.
 */
#include "ui/FormDialog.h"

#include <wx/font.h>

#include <utility>

#include "ui/ThemedButtonCtrl.h"
#include "ui/WxBridge.h"

namespace ui {

wxFont DialogTemplateFont() { return wxFont(wxFontInfo(8).FaceName("DejaVu Sans")); }

bool IsDefaultButtonKey(const wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.HasAnyModifiers()) return false;
  // A focused button takes Return itself.
  return !dynamic_cast<CThemedButtonCtrl*>(wxWindow::FindFocus());
}

void WireFormDialog(wxDialog& dialog, const ThemePalette& palette, std::function<void()> onOk,
                    std::function<void(int id)> onControl) {
  dialog.SetBackgroundColour(ToWxColour(palette.WindowBack));
  dialog.SetFont(DialogTemplateFont().Scaled(1.3f));
  dialog.Bind(wxEVT_BUTTON, [&dialog, onOk, onControl](wxCommandEvent& event) {
    if (event.GetId() == wxID_OK) {
      onOk();
    } else if (event.GetId() == wxID_CANCEL) {
      dialog.EndModal(wxID_CANCEL);
    } else {
      onControl(event.GetId());
    }
  });
  dialog.Bind(wxEVT_CHECKBOX, [onControl](wxCommandEvent& event) { onControl(event.GetId()); });
  dialog.Bind(wxEVT_CHAR_HOOK, [&dialog, onOk](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
      dialog.EndModal(wxID_CANCEL);
      return;
    }
    if (IsDefaultButtonKey(event)) {
      // A bare Return therefore confirms even from a multi-line text field, while Shift+Return has
      // a modifier and passes on.
      onOk();
      return;
    }
    // Without this, ordinary typing would never reach the controls.
    event.Skip();
  });
  dialog.SetAffirmativeId(wxID_OK);
  dialog.SetEscapeId(wxID_CANCEL);
}

}  // namespace ui
