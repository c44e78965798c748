// Small Cairo drawing helpers of the control kit: filled and framed pixel
// rectangles, polygons, stretched icons and vector glyphs.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "ui/Color.h"
#include "ui/Geometry.h"

namespace ui {

void FillRect(cairo_t* cr, const Rect& rect, ColorRef color);
// A one-pixel outline lying inside `rect`.
void FrameRect(cairo_t* cr, const Rect& rect, ColorRef color);
// A crisp line of `width` pixels between pixel positions (centred on them).
void DrawLine(cairo_t* cr, double x0, double y0, double x1, double y1, ColorRef color, double width = 1.0);
// A filled polygon through the given points (pixel corners).
void FillPolygon(cairo_t* cr, const std::vector<Point>& points, ColorRef color);

// Draws the whole `bitmap` stretched into (left, top, right, bottom) with a
// high-quality filter. `invert` turns every colour channel c into 1 - c;
// `opacity` (0..1) multiplies alpha.
void DrawIconBitmap(cairo_t* cr, cairo_surface_t* bitmap, int left, int top, int right, int bottom, bool invert,
                    float opacity);

// Paints a glyph given as polygons in thousandths of `target`: the number of
// polygons, then per polygon its point count and the (x, y) pairs. Polygons
// are filled together with the winding rule. Data that ends early or counts
// below 1 are skipped; nothing is drawn for an empty target.
void DrawVectorGlyph(cairo_t* cr, const Rect& target, const std::vector<std::int16_t>& glyph, ColorRef color);

}  // namespace ui
