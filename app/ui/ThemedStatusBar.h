// The main frame's status bar: a message pane that stretches and the word
// count on the right, painted in the theme's colours.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/CairoWindow.h"
#include "ui/Color.h"

namespace appui {

class CThemedStatusBar : public platform::ui::CairoWindow {
 public:
  CThemedStatusBar(wxWindow* parent, wxWindowID id);

  ::ui::ColorRef background = ::ui::MakeColor(240, 240, 240);
  ::ui::ColorRef topLine = ::ui::MakeColor(200, 200, 200);
  ::ui::ColorRef text = ::ui::MakeColor(60, 60, 60);

  // Pane 0 is the message pane, pane 1 the word count.
  void SetPaneText(int pane, std::u16string text);
  const std::u16string& PaneText(int pane) const { return panes_[pane == 0 ? 0 : 1]; }
  // Runs once, when the bar paints for the first time.
  std::function<void()> onFirstPaint;
  // Runs with each new text of the message pane, as it is set.
  std::function<void(const std::u16string&)> onMessage;
  // The bar's height at the current dpi.
  static int BarHeight();

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  std::u16string panes_[2];
};

}  // namespace appui
