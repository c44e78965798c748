// A drop-down list painted entirely in a theme's colours: the closed face,
// its arrow button and every item of the list.
#pragma once

#include <wx/odcombo.h>

#include <cairo.h>

#include "ui/Geometry.h"
#include "ui/Theme.h"

namespace ui {

class CThemeComboBox : public wxOwnerDrawnComboBox {
 public:
  CThemeComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, const wxArrayString& choices = wxArrayString());

  ThemeIndex theme = kThemeCream;
  ThemePalette palette = GetThemePalette(kThemeCream);

  // Takes the theme's palette and repaints.
  void SetTheme(ThemeIndex newTheme);
  // Paints the closed face over `client` as the window shows it.
  void PaintFace(cairo_t* cr, const Rect& client);

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  wxCoord OnMeasureItem(size_t item) const override;

 private:
  void OnPaintFace(wxPaintEvent& event);
};

}  // namespace ui
