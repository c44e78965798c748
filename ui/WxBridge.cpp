// Conversions between the kit's drawing types and wxWidgets.
#include "ui/WxBridge.h"

#include <cmath>

#include "platform/Dpi.h"
#include "platform/ui/WxText.h"

namespace ui {

// Translates fonts, colours, points and rectangles between wxWidgets and the kit's own types, and
// reaches the Cairo context behind a device context.
FontSpec FontSpecFromWx(const wxFont& font) {
  FontSpec spec;
  if (!font.IsOk()) return spec;
  spec.face = platform::ui::Utf8FromWx(font.GetFaceName());
  // A point is 1/72 inch, so 12 points at 96 DPI give 16 pixels.
  spec.pixelHeight = static_cast<int>(std::lround(font.GetFractionalPointSize() * platform::CurrentDpi() / 72.0));
  spec.weight = font.GetNumericWeight();
  return spec;
}

wxColour ToWxColour(ColorRef c) { return wxColour(RedOf(c), GreenOf(c), BlueOf(c)); }

// The kit's rectangle holds edges instead of a size: x 10 and width 5 give right 15, one past the
// last column.
Rect RectFromWx(const wxRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

wxRect ToWxRect(const Rect& r) { return wxRect(r.left, r.top, r.Width(), r.Height()); }

Point PointFromWx(const wxPoint& p) { return {p.x, p.y}; }

cairo_t* CairoOf(wxDC& dc) {
  wxDCImpl* impl = dc.GetImpl();
  return impl ? static_cast<cairo_t*>(impl->GetCairoContext()) : nullptr;
}

}  // namespace ui
