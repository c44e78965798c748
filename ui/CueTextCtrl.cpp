// The cue text box: the cue is the box's own text, in the cue colour, while
// it is empty and unfocused, and is never handed out as the value.
#include "ui/CueTextCtrl.h"

#include <utility>

#include "platform/ui/WxText.h"
#include "ui/WxBridge.h"

namespace ui {

CCueTextCtrl::CCueTextCtrl(wxWindow* parent, wxWindowID id, const wxSize& size, long style)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, size, style) {
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    HideCue();
    event.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    if (wxTextCtrl::GetValue().empty()) ShowCue();
    event.Skip();
  });
}

void CCueTextCtrl::SetCue(std::u16string cue) {
  HideCue();
  cue_ = std::move(cue);
  if (wxTextCtrl::GetValue().empty()) ShowCue();
}

void CCueTextCtrl::SetColours(ColorRef text, ColorRef cue, ColorRef back) {
  text_ = text;
  cueColour_ = cue;
  back_ = back;
  SetBackgroundColour(ToWxColour(back));
  SetForegroundColour(ToWxColour(cueShown_ ? cue : text));
  Refresh();
}

wxString CCueTextCtrl::GetValue() const { return cueShown_ ? wxString() : wxTextCtrl::GetValue(); }

void CCueTextCtrl::SetText(const wxString& text) {
  HideCue();
  ChangeValue(text);
  if (text.empty()) ShowCue();
}

void CCueTextCtrl::ShowCue() {
  if (cueShown_ || cue_.empty() || HasFocus()) return;
  cueShown_ = true;
  SetForegroundColour(ToWxColour(cueColour_));
  ChangeValue(platform::ui::ToWx(cue_));
}

void CCueTextCtrl::HideCue() {
  if (!cueShown_) return;
  cueShown_ = false;
  ChangeValue(wxEmptyString);
  SetForegroundColour(ToWxColour(text_));
}

}  // namespace ui
