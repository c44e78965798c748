// The find strip of the script editor and the chat transcript: a text box
// with the cue "Find…", match-case and whole-word toggles and previous, next
// and close buttons. The bar only collects the search text and the toggles
// and reports clicks and keys to its owner; the owner searches.
#pragma once

#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/CairoWindow.h"
#include "ui/Geometry.h"
#include "ui/Theme.h"

namespace ui {

class CScriptFindBar : public platform::ui::CairoWindow {
 public:
  // Buttons, numbered from the left.
  static constexpr int kMatchCaseButton = 0;
  static constexpr int kWholeWordButton = 1;
  static constexpr int kPreviousButton = 2;
  static constexpr int kNextButton = 3;
  static constexpr int kCloseButton = 4;
  static constexpr int kButtonCount = 5;
  // The bar's size when created (pixels; not scaled for DPI).
  static constexpr int kWidth = 336;
  static constexpr int kHeight = 39;

  // Creates the bar hidden, titled "ScriptFindBar", 336 × 39 pixels at (0, 0);
  // the owner positions and shows it. UI thread only.
  explicit CScriptFindBar(wxWindow* parent, wxWindowID id = wxID_ANY);

  // Stores the theme and its palette, recolours the text box and repaints.
  void SetTheme(ThemeIndex theme, const ThemePalette& palette);
  ThemeIndex Theme() const { return theme_; }
  const ThemePalette& Palette() const { return palette_; }

  std::u16string GetFindText() const;
  void SetFindText(std::u16string_view text);
  // Puts the keyboard focus into the text box, selects its whole text and
  // scrolls the caret into view.
  void FocusFindText();

  // `onFind` receives true for a backward search. An empty callable is not called.
  void SetFindCallback(std::function<void(bool backward)> onFind);
  void SetCloseCallback(std::function<void()> onClose);

  // The toggles; both off in a new bar and changed only by their buttons.
  bool matchCase = false;
  bool wholeWord = false;

  int HoveredButton() const { return hoveredButton_; }
  int PressedButton() const { return pressedButton_; }
  wxTextCtrl* Edit() const { return edit_; }

  // Button `index` (0..4) of a bar `width` pixels wide: a 24-pixel square
  // with its top at y = 5, placed from the right edge.
  static Rect ButtonRect(int index, int width);
  // The framed text-box area (6, 5)-(width - 138, 29).
  static Rect EditFrame(int width);
  // The button under a client point, or -1.
  int ButtonAt(int x, int y) const;

  // The bar's keys, looked at before the normal dispatch of a key press in
  // the bar or its text box; true when the key was consumed. `editFocused`
  // says whether the text box holds the focus.
  bool HandleKey(int keyCode, bool ctrl, bool shift, bool editFocused);

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void LayoutEdit();
  void SelectAllText();
  void ApplyEditColors();
  void RefreshButton(int index);
  void PressButton(int index);
  void OnMotion(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnDown(wxMouseEvent& event);
  void OnUp(wxMouseEvent& event);
  void OnCharHook(wxKeyEvent& event);

  ThemeIndex theme_ = kThemeCream;
  ThemePalette palette_ = GetThemePalette(kThemeCream);
  wxTextCtrl* edit_ = nullptr;
  int hoveredButton_ = -1;
  int pressedButton_ = -1;
  bool trackingLeave_ = false;
  std::function<void(bool)> onFind_;
  std::function<void()> onClose_;
};

}  // namespace ui
