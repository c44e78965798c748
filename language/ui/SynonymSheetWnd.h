// The synonym sheet: every alternative of a looked-up word in one
// scrollable list, sense under sense, each word pickable with the mouse or
// the arrows and Enter, with a dictionary button whose menu switches the
// thesaurus. It tells its owner through the handlers below and never
// changes text itself.
//
// UI thread only.
#pragma once

#include <functional>
#include <string>

#include "language/SynonymSheetLayout.h"
#include "platform/ui/CairoWindow.h"
#include "ui/Theme.h"

namespace language::ui {

struct SynonymSheetColours {
  ::ui::ColorRef background = 0xF7FAFA, text = 0x1C1C1C, activeText = 0x8A4C1A, secondaryText = 0x707070,
                 divider = 0xD6DDDD, selectionFill = 0xF6E6D8, antonymText = 0x3A3A8A, markedText = 0x2C5AC2,
                 scrollTrack = 0xE6ECEC, scrollThumb = 0xBCC4C4, softFill = 0xDEE6E6, buttonText = 0x363A3A,
                 buttonOutline = 0xC0C9C9;
};
SynonymSheetColours SynonymSheetColoursFor(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette);

class CSynonymSheetWnd : public platform::ui::CairoWindow {
 public:
  CSynonymSheetWnd(wxWindow* parent, wxWindowID id);

  // Shows `data` from the top with nothing selected; false when it has no
  // row and no message.
  bool SetData(SynonymSheetData data);
  void SetZoom(int step);
  void SetColours(const SynonymSheetColours& colours);
  void ScrollTo(int offset);
  // Chooses row `index` (as a click does); false for an index out of range.
  bool ChooseRow(int index);

  const SynonymSheetData& Data() const { return data_; }
  const SynonymSheetLayout& Layout() const { return layout_; }
  int Selection() const { return selection_; }
  int Scroll() const { return scroll_; }
  int Zoom() const { return zoom_; }

  std::function<void(const std::string& chosen)> onChosen;  // a word was picked
  std::function<void()> onDone;                              // Esc
  std::function<void(const std::string& fileName)> onRetarget;
  std::function<void(int zoom)> onZoom;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void Relayout();
  void MoveSelection(PopupKey key);
  void ShowDictionaryMenu();
  void OnMouse(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  float Scale() const;

  SynonymSheetData data_;
  SynonymSheetLayout layout_;
  SynonymSheetColours colours_;
  int selection_ = -1;
  int hover_ = -1;
  int scroll_ = 0;
  int zoom_ = 0;
  bool buttonHover_ = false;
};

}  // namespace language::ui
