// The find strip: layout, painting, the toggles and buttons, and its keys.
#include "ui/ScriptFindBar.h"

#include <wx/font.h>

#include <cstdint>
#include <vector>

#include "platform/ui/MouseCapture.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/WxBridge.h"

namespace ui {

namespace {

// The glyphs, as polygons in thousandths of the button's inner square.
const std::vector<std::int16_t>& ButtonGlyph(int index) {
  // Each list holds the number of polygons, then for each polygon its point count and that many x,
  // y pairs. The A is 2 polygons: 7 points for the legs, then 4 for the crossbar. The counts must
  // match the pairs that follow.
  static const std::vector<std::int16_t> glyphs[CScriptFindBar::kButtonCount] = {
      // A capital A: the two legs as one wedge and the crossbar.
      {2, 7, 80, 960, 400, 40, 600, 40, 920, 960, 740, 960, 500, 250, 260, 960, 4, 320, 580, 680, 580, 680, 720, 320,
       720},
      // A whole word: a block standing on a bracket open at the top.
      {2, 8, 40, 520, 160, 520, 160, 780, 840, 780, 840, 520, 960, 520, 960, 920, 40, 920, 4, 320, 160, 680, 160, 680,
       640, 320, 640},
      // Chevron to the left.
      {1, 6, 640, 80, 780, 220, 500, 500, 780, 780, 640, 920, 220, 500},
      // Chevron to the right.
      {1, 6, 360, 80, 780, 500, 360, 920, 220, 780, 500, 500, 220, 220},
      // A cross.
      {2, 4, 140, 240, 240, 140, 860, 760, 760, 860, 4, 760, 140, 860, 240, 240, 860, 140, 760},
  };
  return glyphs[index];
}

}  // namespace

CScriptFindBar::CScriptFindBar(wxWindow* parent, wxWindowID id)
    : CairoWindow(parent, id, wxPoint(0, 0), wxSize(kWidth, kHeight), wxCLIP_CHILDREN) {
  // Hidden before any child exists, so the bar cannot show up half built.
  Hide();
  SetName("ScriptFindBar");
  SetCursor(wxCursor(wxCURSOR_ARROW));
  edit_ = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                         wxBORDER_NONE | wxTE_PROCESS_ENTER);
  edit_->SetFont(wxFont(wxFontInfo(9.5).FaceName("Segoe UI")));
  edit_->SetHint(platform::ui::ToWx(u"Find\u2026"));
  ApplyEditColors();
  LayoutEdit();

  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    LayoutEdit();
    Refresh(false);
  });
  Bind(wxEVT_MOTION, &CScriptFindBar::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CScriptFindBar::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CScriptFindBar::OnDown, this);
  // The second press of a quick pair arrives as a double click instead of a button-down. Without
  // this binding, fast clicking on a toggle or on next would lose every other press.
  Bind(wxEVT_LEFT_DCLICK, &CScriptFindBar::OnDown, this);
  Bind(wxEVT_LEFT_UP, &CScriptFindBar::OnUp, this);
  // When the capture is taken away no button-up may follow, so the press is dropped here without
  // running the button's action.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    const int old = pressedButton_;
    pressedButton_ = -1;
    RefreshButton(old);
  });
  // Key presses in the text box reach the bar's hook before the box sees them.
  Bind(wxEVT_CHAR_HOOK, &CScriptFindBar::OnCharHook, this);
}

// Buttons repeat every 26 pixels, 24 wide with a gap of 2. In a bar 336 wide, button 0 spans x 202
// to 226 and button 4 spans 306 to 330, which leaves 6 pixels at the right.
Rect CScriptFindBar::ButtonRect(int index, int width) {
  const int left = width - 134 + 26 * index;
  return {left, 5, left + 24, 29};
}

// Ends 4 pixels before button 0: at width 336 the frame runs from x 6 to 198 and the button starts
// at 202. Change this offset together with the one in ButtonRect.
Rect CScriptFindBar::EditFrame(int width) { return {6, 5, width - 138, 29}; }

// Right and bottom edges are exclusive, so the gaps between buttons belong to none: at width 336,
// x = 225 is button 0, while 226 and 227 give -1.
int CScriptFindBar::ButtonAt(int x, int y) const {
  const int width = GetClientSize().GetWidth();
  for (int i = 0; i < kButtonCount; ++i) {
    const Rect r = ButtonRect(i, width);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

void CScriptFindBar::LayoutEdit() {
  if (!edit_) return;
  // The text box sits inside the frame by this inset, otherwise it would cover the border that
  // Draw paints around it.
  const int inset = ScaleForDpi(1);
  const Rect frame = EditFrame(GetClientSize().GetWidth());
  const int width = frame.right - frame.left - 2 * inset;
  const int height = frame.bottom - frame.top - 2 * inset;
  // A bar too narrow for the frame gives a negative width, which is cut to 0 here.
  edit_->SetSize(frame.left + inset, frame.top + inset, width > 0 ? width : 0, height > 0 ? height : 0);
}

void CScriptFindBar::ApplyEditColors() {
  edit_->SetBackgroundColour(ToWxColour(palette_.InputBack));
  edit_->SetForegroundColour(ToWxColour(palette_.Text));
  edit_->Refresh();
}

void CScriptFindBar::SetTheme(ThemeIndex theme, const ThemePalette& palette) {
  theme_ = theme;
  // The palette must be stored first, because ApplyEditColors reads it from the member.
  palette_ = palette;
  ApplyEditColors();
  LayoutEdit();
  Refresh(false);
}

std::u16string CScriptFindBar::GetFindText() const {
  return edit_ ? platform::ui::FromWx(edit_->GetValue()) : std::u16string();
}

void CScriptFindBar::SetFindText(std::u16string_view text) {
  // ChangeValue, unlike SetValue, sends no text-changed event, so setting the text from code does
  // not look like typing.
  if (edit_) edit_->ChangeValue(platform::ui::ToWx(text));
}

void CScriptFindBar::FocusFindText() {
  if (!edit_) return;
  edit_->SetFocus();
  SelectAllText();
}

void CScriptFindBar::SelectAllText() {
  // Moving the caret clears a selection, so the caret goes to the end first;
  // selecting then keeps it there, in view.
  edit_->ShowPosition(edit_->GetLastPosition());
  edit_->SelectAll();
}

void CScriptFindBar::SetFindCallback(std::function<void(bool backward)> onFind) { onFind_ = std::move(onFind); }

void CScriptFindBar::SetCloseCallback(std::function<void()> onClose) { onClose_ = std::move(onClose); }

void CScriptFindBar::Draw(cairo_t* cr, int width, int height) {
  const ColorRef strip = palette_.StripBack;
  const ColorRef border = palette_.InputBorder;
  FillRect(cr, {0, 0, width, height}, strip);
  FillRect(cr, {0, 0, width, 1}, border);
  FillRect(cr, {0, 0, 1, height}, border);
  FillRect(cr, {width - 1, 0, width, height}, border);
  // Painted after the side borders, so the accent band covers their lowest 3 pixels.
  FillRect(cr, {0, height - 3, width, height}, palette_.Accent);
  FrameRect(cr, EditFrame(width), border);
  const int inset = ScaleForDpi(5);
  for (int i = 0; i < kButtonCount; ++i) {
    const Rect r = ButtonRect(i, width);
    const bool on = (i == kMatchCaseButton && matchCase) || (i == kWholeWordButton && wholeWord);
    // A pressed button and a switched-on toggle share the same fill; only the frame tells them
    // apart. Both win over the hover look, which is a blend of the selection and strip colours.
    if (i == pressedButton_ || on) {
      FillRect(cr, r, palette_.SelectionBack);
      if (on) FrameRect(cr, r, palette_.Accent);
    } else if (i == hoveredButton_) {
      FillRect(cr, r, MixWeighted(palette_.SelectionBack, 8, strip, 9));
    } else {
      FillRect(cr, r, strip);
    }
    DrawVectorGlyph(cr, {r.left + inset, r.top + inset, r.right - inset, r.bottom - inset}, ButtonGlyph(i),
                    palette_.SecondaryText);
  }
}

void CScriptFindBar::RefreshButton(int index) {
  // Callers pass -1 for "no button" without checking, for example the old hover index on the first
  // motion.
  if (index < 0 || index >= kButtonCount) return;
  const Rect r = ButtonRect(index, GetClientSize().GetWidth());
  RefreshRect(ToWxRect(r), false);
}

void CScriptFindBar::OnMotion(wxMouseEvent& event) {
  trackingLeave_ = true;  // wx reports leaving without being asked
  // While a button is held the hover mark stays frozen, so dragging across the others does not
  // light them up.
  if (pressedButton_ >= 0) return;
  const int over = ButtonAt(event.GetX(), event.GetY());
  if (over == hoveredButton_) return;
  const int old = hoveredButton_;
  hoveredButton_ = over;
  RefreshButton(old);
  RefreshButton(over);
}

void CScriptFindBar::OnLeave(wxMouseEvent& event) {
  event.Skip();
  trackingLeave_ = false;
  const int old = hoveredButton_;
  hoveredButton_ = -1;
  RefreshButton(old);
}

void CScriptFindBar::OnDown(wxMouseEvent& event) {
  const int over = ButtonAt(event.GetX(), event.GetY());
  if (over < 0) return;
  // Nothing is triggered yet: the action waits for OnUp. The capture below brings the release here
  // even when the pointer has left the bar.
  pressedButton_ = over;
  platform::ui::CaptureMouseIfShown(*this);
  RefreshButton(over);
}

void CScriptFindBar::OnUp(wxMouseEvent& event) {
  const int pressed = pressedButton_;
  if (pressed < 0) return;
  // Press state and capture are cleared before PressButton, so the owner's callback runs with the
  // click already finished.
  pressedButton_ = -1;
  // The capture may never have been taken or may be lost by now, and wx asserts on releasing a
  // mouse that is not held.
  if (HasCapture()) ReleaseMouse();
  RefreshButton(pressed);
  // The click counts only when it ends on the button where it began; sliding off before letting go
  // cancels it.
  if (ButtonAt(event.GetX(), event.GetY()) == pressed) PressButton(pressed);
}

// The toggles flip their flag and repaint but call nobody, so the owner has to read matchCase and
// wholeWord when it searches.
void CScriptFindBar::PressButton(int index) {
  switch (index) {
    case kMatchCaseButton:
      matchCase = !matchCase;
      RefreshButton(index);
      break;
    case kWholeWordButton:
      wholeWord = !wholeWord;
      RefreshButton(index);
      break;
    case kPreviousButton:
      if (onFind_) onFind_(true);
      break;
    case kNextButton:
      if (onFind_) onFind_(false);
      break;
    case kCloseButton:
      if (onClose_) onClose_();
      break;
    default:
      break;
  }
}

bool CScriptFindBar::HandleKey(int keyCode, bool ctrl, bool shift, bool editFocused) {
  // Editing shortcuts apply only while the text box has the focus. Other Ctrl keys fall through to
  // the tests below, which is how Ctrl+F still works from inside the box.
  if (ctrl && editFocused && edit_) {
    switch (keyCode) {
      case 'A':
        SelectAllText();
        return true;
      case 'C':
        edit_->Copy();
        return true;
      case 'V':
        edit_->Paste();
        return true;
      case 'X':
        edit_->Cut();
        return true;
      default:
        break;
    }
  }
  if (keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER || keyCode == WXK_F3) {
    // Shift reverses the direction: F3 calls onFind_(false), Shift+F3 calls onFind_(true). The key
    // is consumed even when no callback is set.
    if (onFind_) onFind_(shift);
    return true;
  }
  if (keyCode == WXK_ESCAPE) {
    if (onClose_) onClose_();
    return true;
  }
  if (ctrl && keyCode == 'F') {
    FocusFindText();
    return true;
  }
  return false;
}

void CScriptFindBar::OnCharHook(wxKeyEvent& event) {
  const bool editFocused = edit_ && wxWindow::FindFocus() == edit_;
  // Keys that are not consumed must be skipped, or ordinary typing would never reach the text box.
  if (!HandleKey(event.GetKeyCode(), event.ControlDown(), event.ShiftDown(), editFocused)) event.Skip();
}

}  // namespace ui
