/*
 * Copies a decoded picture row by row into a new Cairo image surface, turning RGBA bytes into
 * premultiplied 32-bit words. A picture with an ICC profile passes through a one-row buffer on the
 * way, so no second full-size copy of it is made.
 */
#include "typeset/CairoPicture.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ColourProfile.h"

namespace typeset {

cairo_surface_t* SurfaceFromPicture(const platform::RasterImage& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() < size_t(picture.width) * size_t(picture.height) * 4)
    return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  // Cairo reports failure through a status on the surface it returns, not a null pointer, and even
  // a failed surface is released with destroy.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Cairo draws in sRGB: a picture in a profile's colours comes in converted,
  // a row at a time.
  std::optional<platform::SrgbConverter> converter;
  std::vector<uint8_t> converted;
  if (!picture.iccProfile.empty()) {
    converter.emplace(picture.iccProfile, platform::SrgbConverter::Input::kRgba, 4);
    // When the profile cannot be used, the buffer stays empty, and the loop below takes the
    // picture's own bytes unconverted.
    if (converter->ok()) converted.resize(size_t(picture.width) * 4);
  }
  // Direct access to the pixels has to stand between this flush and the mark_dirty at the end, or
  // Cairo may work from stale contents.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < picture.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    const uint8_t* in = picture.pixels.data() + size_t(y) * size_t(picture.width) * 4;
    if (!converted.empty()) {
      converter->ConvertRow(in, converted.data(), size_t(picture.width));
      in = converted.data();
    }
    for (int x = 0; x < picture.width; ++x, in += 4) {
      const uint32_t a = in[3];
      // Scales by alpha, rounding to nearest: c = 200 with a = 128 gives (25600 + 127) / 255 =
      // 100. No result exceeds a, as ARGB32 requires.
      const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (pre(in[0]) << 16) | (pre(in[1]) << 8) | pre(in[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace typeset
