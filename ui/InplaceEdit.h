// A one-line edit a custom-drawn window places over one of its items so the
// user can type a short text in place. It ends on Enter, Escape, a right
// click or the loss of focus, tells its parent with wxEVT_INPLACE_EDIT_END
// and destroys itself.
#pragma once

#include <wx/textctrl.h>

#include <string>

#include "ui/Color.h"

namespace ui {

// Sent to the parent once: GetInt() the edit id, GetString() the final text
// (the starting text when Escape cancelled the edit).
wxDECLARE_EVENT(wxEVT_INPLACE_EDIT_END, wxCommandEvent);

class CInplaceEdit : public wxTextCtrl {
 public:
  // The owner creates the object with new, sets the fields below and calls
  // BeginEdit; from then on the control frees itself when it ends.
  CInplaceEdit() = default;

  int editId = 0;
  bool rightAligned = false;
  ColorRef textColor = 0x000000;
  ColorRef backColor = 0xDCDCDC;

  // Creates the control over `rect` (the parent's client coordinates) with
  // `text` selected and the focus; false when the window could not be made.
  bool BeginEdit(const wxRect& rect, wxWindow* parent, const std::u16string& text, const wxFont& font);

  bool Cancelled() const { return cancelled_; }
  bool Ended() const { return ended_; }

 private:
  void OnKeyDown(wxKeyEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void PostClose();
  void Finish();

  std::u16string startText_;
  bool cancelled_ = false;
  bool closeRequested_ = false;
  bool ended_ = false;
};

}  // namespace ui
