// A captioned popup that shows long work going on, with a status line and a
// working Cancel, pumped by the long operation itself. (The marquee strip
// inside a pane is ui/MarqueeProgressWnd.h.)
#pragma once

#include <wx/dialog.h>

#include <string>

#include "ui/Color.h"
#include "ui/Theme.h"

namespace ui {
class CThemedButtonCtrl;
}

namespace appui {

class CUpscaleProgressWnd : public wxDialog {
 public:
  // A visible popup over `owner` (centred on it, or on the screen without
  // one), themed from `palette`.
  CUpscaleProgressWnd(wxWindow* owner, const ui::ThemePalette& palette, ui::ThemeIndex theme);

  ui::ThemePalette palette;
  ui::ThemeIndex theme;
  std::u16string statusText;
  bool cancelled = false;

  // Sets the status line and the caption to `text` and repaints at once.
  void SetStatus(std::u16string_view text);
  ui::CThemedButtonCtrl* CancelButton() const { return cancel_; }

 private:
  void OnPaint(wxPaintEvent& event);
  void PlaceCancelButton();

  ui::CThemedButtonCtrl* cancel_ = nullptr;
};

// Lets the progress window handle its pending input (the rest of the program
// stays disabled meanwhile) and returns whether the user cancelled.
bool PumpProgressMessages(CUpscaleProgressWnd* window);

}  // namespace appui
