// Conversions between the kit's drawing types and wxWidgets: fonts, colours,
// rectangles and the Cairo context behind a wx device context.
#pragma once

#include <cairo.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/TextMeasurer.h"

namespace ui {

// The font's face, character height in pixels (at the DPI source's
// resolution) and weight.
FontSpec FontSpecFromWx(const wxFont& font);
wxColour ToWxColour(ColorRef color);
Rect RectFromWx(const wxRect& rect);
wxRect ToWxRect(const Rect& rect);
Point PointFromWx(const wxPoint& point);
// The Cairo context a GTK device context draws with, or null.
cairo_t* CairoOf(wxDC& dc);

}  // namespace ui
