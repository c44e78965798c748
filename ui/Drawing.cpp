// Cairo drawing helpers of the control kit.
#include "ui/Drawing.h"

#include <cmath>

namespace ui {

// Like the other helpers here it starts no new path, so a path left on `cr` would be painted with
// it; `cairo_fill` clears the path afterwards.
void FillRect(cairo_t* cr, const Rect& rect, ColorRef color) {
  if (rect.IsEmpty()) return;
  SetSourceColor(cr, color);
  cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
  cairo_fill(cr);
}

void FrameRect(cairo_t* cr, const Rect& rect, ColorRef color) {
  if (rect.IsEmpty()) return;
  SetSourceColor(cr, color);
  cairo_set_line_width(cr, 1.0);
  // A one-pixel stroke centred half a pixel inside covers whole pixels: for edges 0 and 10 the
  // path runs from 0.5 to 9.5 and the paint from 0 to 10.
  cairo_rectangle(cr, rect.left + 0.5, rect.top + 0.5, rect.Width() - 1.0, rect.Height() - 1.0);
  cairo_stroke(cr);
}

void DrawLine(cairo_t* cr, double x0, double y0, double x1, double y1, ColorRef color, double width) {
  SetSourceColor(cr, color);
  cairo_set_line_width(cr, width);
  // A vertical line of width 1 at x = 5 is drawn at 5.5 and fills the column from 5 to 6. Slanted
  // lines are not shifted.
  const double shift = std::fmod(width, 2.0) == 1.0 ? 0.5 : 0.0;
  // A line of odd width sits on pixel centres so it stays sharp.
  const bool vertical = x0 == x1;
  const bool horizontal = y0 == y1;
  cairo_move_to(cr, x0 + (vertical ? shift : 0), y0 + (horizontal ? shift : 0));
  cairo_line_to(cr, x1 + (vertical ? shift : 0), y1 + (horizontal ? shift : 0));
  cairo_stroke(cr);
}

void FillPolygon(cairo_t* cr, const std::vector<Point>& points, ColorRef color) {
  if (points.size() < 3) return;
  SetSourceColor(cr, color);
  cairo_move_to(cr, points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
  cairo_close_path(cr);
  cairo_fill(cr);
}

namespace {

// A copy of `bitmap` with inverted colours and alpha times `opacity`.
cairo_surface_t* InvertedCopy(cairo_surface_t* bitmap, float opacity) {
  // Painting into an ARGB32 copy gives the loop one known pixel layout whatever the bitmap's
  // format. The caller owns the returned surface and must destroy it.
  const int width = cairo_image_surface_get_width(bitmap);
  const int height = cairo_image_surface_get_height(bitmap);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, bitmap, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Cairo requires a flush before direct pixel access and a `mark_dirty` after it.
  cairo_surface_flush(copy);
  unsigned char* data = cairo_image_surface_get_data(copy);
  const int stride = cairo_image_surface_get_stride(copy);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = row[x];
      const int alpha = static_cast<int>(pixel >> 24);
      // Also avoids dividing by zero below; a fully transparent premultiplied pixel is already 0.
      if (alpha == 0) continue;
      auto channel = [&](int shift) {
        const int straight = static_cast<int>((pixel >> shift) & 0xFF) * 255 / alpha;  // un-premultiply
        return 255 - straight;
      };
      // Alpha 128 with a stored 64 is 127 straight and 128 inverted; at opacity 0.5 the new alpha
      // is 64 and the stored value 128 * 64 / 255 = 32.
      const int newAlpha = static_cast<int>(static_cast<float>(alpha) * opacity);
      auto premultiplied = [newAlpha](int c) { return static_cast<std::uint32_t>(c * newAlpha / 255); };
      row[x] = (static_cast<std::uint32_t>(newAlpha) << 24) | (premultiplied(channel(16)) << 16) |
               (premultiplied(channel(8)) << 8) | premultiplied(channel(0));
    }
  }
  cairo_surface_mark_dirty(copy);
  return copy;
}

}  // namespace

void DrawIconBitmap(cairo_t* cr, cairo_surface_t* bitmap, int left, int top, int right, int bottom, bool invert,
                    float opacity) {
  if (!bitmap || cairo_surface_status(bitmap) != CAIRO_STATUS_SUCCESS) return;
  const int width = cairo_image_surface_get_width(bitmap);
  const int height = cairo_image_surface_get_height(bitmap);
  if (width <= 0 || height <= 0 || right <= left || bottom <= top) return;
  // Either way this function holds one reference, which the destroy at the end releases.
  cairo_surface_t* source = invert ? InvertedCopy(bitmap, opacity) : cairo_surface_reference(bitmap);
  cairo_save(cr);
  // Clipped before the scaling, in target pixels, so the filter cannot bleed past the target.
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_clip(cr);
  cairo_translate(cr, left, top);
  cairo_scale(cr, static_cast<double>(right - left) / width, static_cast<double>(bottom - top) / height);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
  // The inverted copy already carries the opacity; applying it here would count it twice.
  if (!invert && opacity < 1.0f) {
    cairo_paint_with_alpha(cr, opacity);
  } else {
    cairo_paint(cr);
  }
  cairo_restore(cr);
  cairo_surface_destroy(source);
}

void DrawVectorGlyph(cairo_t* cr, const Rect& target, const std::vector<std::int16_t>& glyph, ColorRef color) {
  if (glyph.empty() || target.IsEmpty() || glyph[0] < 1) return;
  // Points are placed on a grid of half pixels, as if drawn at twice the size.
  const double scaleX = 2.0 * target.Width() / 1000.0;
  const double scaleY = 2.0 * target.Height() / 1000.0;
  const size_t polygons = static_cast<size_t>(glyph[0]);
  size_t at = 1;
  for (size_t p = 0; p < polygons && at < glyph.size(); ++p) {
    const int count = glyph[at++];
    if (count < 1) continue;
    // Data that ends early stops the loop here, and the polygons already added are still filled.
    if (at + 2 * static_cast<size_t>(count) > glyph.size()) break;
    for (int i = 0; i < count; ++i, at += 2) {
      // In a target 20 wide, 333 lands at round(13.32) / 2 = 6.5 from the left.
      const double x = target.left + std::round(scaleX * glyph[at]) / 2.0;
      const double y = target.top + std::round(scaleY * glyph[at + 1]) / 2.0;
      if (i == 0) cairo_move_to(cr, x, y);
      else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
  }
  SetSourceColor(cr, color);
  // Stays set on `cr` after the call, as nothing here saves and restores the state.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
}

}  // namespace ui
