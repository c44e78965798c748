// A flat check box in colours its owner sets. It keeps its own checked
// state; each click toggles it and then reaches the parent as wxEVT_CHECKBOX.
#pragma once

#include "platform/ui/CairoWindow.h"
#include "ui/Color.h"

namespace ui {

class CThemedCheckBox : public platform::ui::CairoWindow {
 public:
  CThemedCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);

  ColorRef backColor = 0xF0F0F0;
  ColorRef textColor = 0x000000;
  ColorRef borderColor = 0x000000;
  bool checked = false;

  bool Enable(bool enable = true) override;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;
  wxSize DoGetBestSize() const override;

 private:
  void Toggle();

  bool pressInside_ = false;
};

}  // namespace ui
