#include "ui/FormDialog.h"

#include <wx/font.h>

#include <utility>

#include "ui/WxBridge.h"

namespace ui {

wxFont DialogTemplateFont() { return wxFont(wxFontInfo(8).FaceName("DejaVu Sans")); }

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
  dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
      dialog.EndModal(wxID_CANCEL);
      return;
    }
    event.Skip();
  });
  dialog.SetAffirmativeId(wxID_OK);
  dialog.SetEscapeId(wxID_CANCEL);
}

}  // namespace ui
