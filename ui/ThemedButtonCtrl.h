// A flat push button in colours its owner sets: face, hover, pressed and
// disabled looks, a dotted focus frame, and an optional content painter in
// place of the caption. Clicks reach the parent as wxEVT_BUTTON.
#pragma once

#include <functional>

#include "platform/ui/CairoWindow.h"
#include "ui/Color.h"
#include "ui/Geometry.h"

namespace ui {

class CThemedButtonCtrl : public platform::ui::CairoWindow {
 public:
  CThemedButtonCtrl(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);

  // Owners write these and call Refresh.
  ColorRef fillColor = 0xF0F0F0;
  ColorRef textColor = 0x000000;
  ColorRef borderColor = 0xB4B4B4;
  ColorRef hoverColor = 0xE6E6E6;
  ColorRef pressedColor = 0xD2D2D2;
  // Draws the face's content instead of the caption: (context, rectangle,
  // text colour, fill colour).
  std::function<void(cairo_t*, const Rect&, ColorRef, ColorRef)> contentPainter;

  bool IsHovering() const { return hovering_; }
  bool IsPushed() const { return pushed_; }
  bool Enable(bool enable = true) override;
  bool AcceptsFocus() const override { return IsEnabled(); }

 protected:
  void Draw(cairo_t* cr, int width, int height) override;
  wxSize DoGetBestSize() const override;

 private:
  void Click();

  bool hovering_ = false;
  bool pushed_ = false;
  bool pressInside_ = false;
};

}  // namespace ui
