// A one-line status window: framed and tinted from the theme, with an error
// look and a moving busy marquee that the owner steps from its own timer.
#pragma once

#include <string>

#include "platform/ui/CairoWindow.h"
#include "ui/Theme.h"

namespace ui {

class CStatusPanelWnd : public platform::ui::CairoWindow {
 public:
  CStatusPanelWnd(wxWindow* parent, wxWindowID id);

  void SetTheme(ThemeIndex theme, const ThemePalette& palette);
  void SetText(std::u16string text, bool error);
  // Turning busy off returns the marquee to its start.
  void SetBusy(bool busy);
  // Empties the text and the error look; the busy state stays.
  void ClearText();
  // Moves the marquee on by one step while busy.
  void StepMarquee();

  const std::u16string& Text() const { return text_; }
  bool IsError() const { return error_; }
  bool IsBusy() const { return busy_; }
  int MarqueeOffset() const { return marquee_; }

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  ThemeIndex theme_ = kThemeCream;
  ThemePalette palette_ = GetThemePalette(kThemeCream);
  std::u16string text_;
  bool error_ = false;
  bool busy_ = false;
  int marquee_ = 0;
};

}  // namespace ui
