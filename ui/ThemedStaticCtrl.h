// A static text in colours its owner sets, with an optional one-pixel frame.
// wxALIGN_CENTRE_HORIZONTAL and wxALIGN_RIGHT styles align the text, and
// wxALIGN_CENTRE_VERTICAL centres it between top and bottom; long text wraps
// at word boundaries.
#pragma once

#include "platform/ui/CairoWindow.h"
#include "ui/Color.h"

namespace ui {

class CThemedStaticCtrl : public platform::ui::CairoWindow {
 public:
  CThemedStaticCtrl(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0);

  static constexpr ColorRef kNoBorder = 0xFFFFFFFF;
  ColorRef backColor = 0xFFFFFF;
  ColorRef textColor = 0x000000;
  ColorRef borderColor = kNoBorder;
  bool drawBorder = false;

  void SetLabel(const wxString& label) override;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;
  wxSize DoGetBestSize() const override;
};

}  // namespace ui
