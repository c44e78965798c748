/*
 * Opens a text entry over a rectangle of its parent, reports the resulting text by one event, then
 * destroys itself. Keys and right clicks ask for a deferred close, while lost focus finishes at
 * once; both routes meet in Finish. The object must be allocated with new, its alignment and
 * colours set before BeginEdit, and its owner must not use it after the end event.
 */
#include "ui/InplaceEdit.h"

#include "platform/ui/WxText.h"
#include "ui/WxBridge.h"

namespace ui {

wxDEFINE_EVENT(wxEVT_INPLACE_EDIT_END, wxCommandEvent);

bool CInplaceEdit::BeginEdit(const wxRect& rect, wxWindow* parent, const std::u16string& text, const wxFont& font) {
  long style = wxBORDER_SIMPLE | wxTE_PROCESS_ENTER;
  if (rightAligned) style |= wxTE_RIGHT;
  if (!parent || !Create(parent, wxID_ANY, wxEmptyString, rect.GetPosition(), rect.GetSize(), style)) return false;
  SetFont(font);
  SetForegroundColour(ToWxColour(textColor));
  SetBackgroundColour(ToWxColour(backColor));
  ChangeValue(platform::ui::ToWx(text));
  startText_ = text;
  Bind(wxEVT_KEY_DOWN, &CInplaceEdit::OnKeyDown, this);
  Bind(wxEVT_KILL_FOCUS, &CInplaceEdit::OnKillFocus, this);
  Bind(wxEVT_RIGHT_DOWN, &CInplaceEdit::OnRightDown, this);
  SetFocus();
  SelectAll();  // the entry keeps its caret in view by itself
  return true;
}

void CInplaceEdit::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (event.ControlDown() && !event.ShiftDown()) {
    switch (key) {
      case 'A':
        SelectAll();
        return;
      case 'C': Copy(); return;
      case 'V': Paste(); return;
      case 'X': Cut(); return;
      case 'Z': Undo(); return;
      // Swallowed, so Ctrl+Y does nothing.
      case 'Y': return;
      default: break;
    }
  }
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    PostClose();
    return;
  }
  if (key == WXK_ESCAPE) {
    cancelled_ = true;
    PostClose();
    return;
  }
  event.Skip();
}

void CInplaceEdit::OnKillFocus(wxFocusEvent& event) {
  event.Skip();
  Finish();
}

void CInplaceEdit::OnRightDown(wxMouseEvent&) { PostClose(); }

void CInplaceEdit::PostClose() {
  if (closeRequested_) return;
  closeRequested_ = true;
  // Deferred so that the entry is not hidden inside its own key or mouse handler.
  CallAfter(&CInplaceEdit::Finish);
}

// Reports the result once, then lets the window (and with it this object) go.
void CInplaceEdit::Finish() {
  if (ended_) return;
  // Set first, because the parent's handler or Hide can take the focus and lead back here.
  ended_ = true;
  wxCommandEvent done(wxEVT_INPLACE_EDIT_END, GetId());
  done.SetEventObject(this);
  done.SetInt(editId);
  // Esc reports the starting text, so the parent sees it as an unchanged entry.
  done.SetString(cancelled_ ? platform::ui::ToWx(startText_) : GetValue());
  if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(done);
  Hide();
  CallAfter([this] { Destroy(); });
}

}  // namespace ui
