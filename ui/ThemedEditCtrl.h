// An edit field in colours its owner sets, framed by a one-pixel border.
// One-line fields hold a borderless text control; multi-line ones (style
// wxTE_MULTILINE) hold the editing component, whose native scroll bars are
// replaced by a themed one once InstallScrollBar is called.
#pragma once

#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include <string>

#include "platform/ui/CairoWindow.h"
#include "ui/ThemedScrollCtrl.h"

namespace ui {

class CThemedEditCtrl : public platform::ui::CairoWindow {
 public:
  CThemedEditCtrl(wxWindow* parent, wxWindowID id, long style = 0, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);

  ColorRef backColor = 0xFFFFFF;
  ColorRef textColor = 0x000000;
  ColorRef borderColor = 0xB4B4B4;

  // Stores the colours, passes them to the field and an installed bar, repaints.
  void SetColors(ColorRef back, ColorRef text, ColorRef border);
  // Multi-line fields only: creates the themed bar on first use, then places
  // it and brings its range up to date. The bar shows while there is more
  // text than fits.
  void InstallScrollBar();

  std::u16string GetText() const;
  void SetText(std::u16string_view text);
  bool IsMultiLine() const { return multiLine != nullptr; }
  CThemedScrollCtrl* ScrollBar() const { return bar_; }
  // Scrolls like a wheel turn of `delta` (120 a notch, positive away from the user).
  void ScrollByWheel(int delta);

  wxTextCtrl* singleLine = nullptr;
  wxStyledTextCtrl* multiLine = nullptr;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  void PlaceChildren();
  void UpdateRange();
  void ApplyFieldColors();
  void OnBarScroll(wxScrollEvent& event);

  CThemedScrollCtrl* bar_ = nullptr;
  bool thumbTracking_ = false;
  bool metricsStale_ = true;
  int wheelRemainder_ = 0;
  int textHeight_ = 0;
};

}  // namespace ui
