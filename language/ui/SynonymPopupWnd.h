// The synonym popup: a small card under a word of an editor with the
// alternatives of one sense as a grid, sense tabs, a dictionary button, a
// link that shows more or fewer and a "Thesaurus" link. A choice (click,
// Tab or Enter) hides it and tells the owner through the handlers; so does
// closing it (Esc, focus lost, the popup or the program deactivated). It
// never changes text itself.
//
// UI thread only. One popup serves the program; its window is created on
// the first show and then only hidden and shown again.
#pragma once

#include <cairo.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <functional>
#include <string>

#include "language/SynonymPopupLayout.h"
#include "ui/Theme.h"

namespace language::ui {

struct SynonymPopupColours {
  ::ui::ColorRef background = 0xFAFDFD, outline = 0xC0C9C9, border = 0xC0C9C9, header = 0xECF2F2, text = 0x1C1C1C,
                 secondaryText = 0x747878, activeText = 0x8A4C1A, softFill = 0xDEE6E6, buttonText = 0x363A3A,
                 divider = 0xDAE2E2, selectionFill = 0xF6E6D8, antonymText = 0x3A3A8A, markedText = 0x2C5AC2,
                 corner = 0xE2E8E8;
  float borderWidth = 1.0f;
};
SynonymPopupColours SynonymPopupColoursFor(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette);

class SynonymPopupCanvas;

class CSynonymPopupWnd {
 public:
  CSynonymPopupWnd();
  ~CSynonymPopupWnd();
  CSynonymPopupWnd(const CSynonymPopupWnd&) = delete;
  CSynonymPopupWnd& operator=(const CSynonymPopupWnd&) = delete;

  // Shows `result` under `anchor` (screen pixels) for `owner`; `width` is
  // the width limit at zoom 0 (560 at 96 dpi when below 1). False, showing
  // nothing, for a result without senses and message.
  bool ShowAt(wxWindow* owner, const wxRect& anchor, const SynonymLookupResult& result, int width = 0);
  // Lays out again for the anchor (which the owner may have moved).
  void UpdateLayout(bool show);
  void SetZoom(int step);
  void SetColours(const SynonymPopupColours& colours);
  // Activate the popup's window when it is shown, and close when it or the
  // program is deactivated or the focus leaves it. Without this the popup
  // closes only when the focus it had since the show went to another of
  // the program's windows, and deactivation leaves it open.
  void SetActivateOnShow(bool activate) { activateOnShow_ = activate; }
  bool ActivateOnShow() const { return activateOnShow_; }
  // Hides without telling the owner.
  void Hide();
  bool IsShown() const;

  // Keyboard and mouse, as the window forwards them.
  void PressKey(int keyCode);
  void ChooseRow(int index);
  void ClickAt(int x, int y);

  int Zoom() const { return zoom_; }
  int Selection() const { return selection_; }
  const SynonymLookupResult& Result() const { return result_; }
  const SynonymPopupLayout& Layout() const { return layout_; }
  wxRect Anchor() const { return anchor_; }
  void SetAnchor(const wxRect& anchor) { anchor_ = anchor; }
  wxFrame* Window() const { return frame_.get(); }

  std::function<void(const std::string& chosen)> onChosen;
  std::function<void()> onClosed;  // closed without a choice
  std::function<void(const std::string& fileName)> onRetarget;
  std::function<void()> onSheet;
  std::function<void(int zoom)> onZoom;

 private:
  friend class SynonymPopupCanvas;
  void Close();
  // The window's focus and activation, as the window reports them; `to` is
  // the window that took the focus (null: none of the program's).
  void OnFocusLost(wxWindow* to);
  void OnFocusSettled(wxWindow* focus);  // null: none of the program's windows
  void OnDeactivated();
  void ShowDictionaryMenu();
  int HitTest(int x, int y) const;

  SynonymLookupResult result_;
  SynonymPopupLayout layout_;
  SynonymPopupColours colours_;
  // The window belongs to the owner's top-level window and may go before
  // this object does.
  wxWeakRef<wxFrame> frame_;
  SynonymPopupCanvas* canvas_ = nullptr;  // valid while frame_ is
  wxRect anchor_;
  int baseWidth_ = 560;
  int zoom_ = 0;
  int selection_ = -1;
  int hover_ = -1;
  bool inMenu_ = false;
  bool hadFocus_ = false;  // since the last show
  bool activatedSinceShow_ = false;
  bool activateOnShow_ = false;
};

// Paints the popup's card for `layout` (exposed for the painting benchmark
// and the window).
void PaintSynonymPopup(cairo_t* cr, const SynonymLookupResult& result, const SynonymPopupLayout& layout,
                       int highlighted, const SynonymPopupColours& colours);

}  // namespace language::ui
