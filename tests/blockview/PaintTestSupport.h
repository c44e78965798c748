// An image surface to paint the block view into, pixel reads, and a palette
// whose roles all differ so a probe tells them apart.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "BlockViewTestSupport.h"

namespace blockview::test {

// Roles 0 to 24, each a distinct colour; text and secondary text dark.
inline PaletteColours ProbePalette() {
  PaletteColours p{};
  p[0] = 0xF0F0F0;   // window background
  p[1] = 0xFFFFFF;   // panel background
  p[2] = 0xFFE0C0;   // selection background
  p[3] = 0x80FFFF;   // alternate panel
  p[4] = 0xA0A0A0;   // border
  p[5] = 0x0060E0;   // accent
  p[6] = 0x8080FF;   // red tint
  p[7] = 0x80FF80;   // green tint
  p[8] = 0x60C0F0;
  p[9] = 0xF0C060;
  p[10] = 0x101010;  // text
  p[11] = 0x606060;  // secondary text
  for (int i = 12; i < 25; ++i) p[i] = 0x404040 + uint32_t(i);
  return p;
}

class Canvas {
 public:
  Canvas(int width, int height) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cr_ = cairo_create(surface_);
  }
  ~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() { return cr_; }
  // The pixel as 0x00BBGGRR.
  uint32_t At(int x, int y) {
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface_) + x * 4);
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
  }
  // Pixels in the rectangle darker than `threshold` on every channel.
  int CountDark(const Rect& r, int threshold = 0x80) {
    int n = 0;
    for (int y = std::max(0, r.top); y < r.bottom && y < Height(); ++y)
      for (int x = std::max(0, r.left); x < r.right && x < Width(); ++x) {
        const uint32_t c = At(x, y);
        if ((c & 0xFF) < uint32_t(threshold) && ((c >> 8) & 0xFF) < uint32_t(threshold) &&
            ((c >> 16) & 0xFF) < uint32_t(threshold))
          ++n;
      }
    return n;
  }
  int Count(const Rect& r, uint32_t colour) {
    int n = 0;
    for (int y = std::max(0, r.top); y < r.bottom && y < Height(); ++y)
      for (int x = std::max(0, r.left); x < r.right && x < Width(); ++x) n += At(x, y) == colour;
    return n;
  }
  int Width() { return cairo_image_surface_get_width(surface_); }
  int Height() { return cairo_image_surface_get_height(surface_); }
  cairo_surface_t* surface() { return surface_; }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

}  // namespace blockview::test
