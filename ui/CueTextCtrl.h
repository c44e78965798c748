// A text box that shows a cue while it is empty and without the focus, in a
// colour the owner chooses: the toolkit's own hint is a fixed light grey that
// cannot be read on a light back.
#pragma once

#include <wx/textctrl.h>

#include <string>

#include "ui/Color.h"

namespace ui {

class CCueTextCtrl : public wxTextCtrl {
 public:
  CCueTextCtrl(wxWindow* parent, wxWindowID id, const wxSize& size, long style);

  void SetCue(std::u16string cue);
  // The typed text's colour, the cue's and the back's.
  void SetColours(ColorRef text, ColorRef cue, ColorRef back);
  ColorRef TextColour() const { return text_; }
  ColorRef CueColour() const { return cueColour_; }
  ColorRef BackColour() const { return back_; }
  bool CueShown() const { return cueShown_; }

  // The text typed: empty while the cue shows.
  wxString GetValue() const override;
  // Replaces the typed text without a text event; an empty text brings the
  // cue back unless the box has the focus.
  void SetText(const wxString& text);

 private:
  void ShowCue();
  void HideCue();

  std::u16string cue_;
  ColorRef text_ = 0x000000, cueColour_ = 0x595959, back_ = 0xFFFFFF;
  bool cueShown_ = false;
};

}  // namespace ui
