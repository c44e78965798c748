// Enlarging pictures for print, through the caller's upscaler or bicubically.
#include "drawing/PictureEnlarging.h"

#include <cairo.h>

#include <cstring>
#include <map>

namespace pathlib {

platform::RasterImage EnlargeBitmapBicubic(const platform::RasterImage& picture, int factor) {
  if (picture.width <= 0 || picture.height <= 0 || factor < 1) return {};
  // Widened to 64 bits before multiplying, so a large size meets the cap instead of wrapping. With
  // both sides at least 1, a result under the cap also has sides that fit the int casts below.
  const uint64_t w = uint64_t(picture.width) * factor, h = uint64_t(picture.height) * factor;
  if (w * h > kMaxRenderPixels) return {};
  cairo_surface_t* source = nullptr;
  try {
    // Runs before the target exists, so the early return has nothing to release.
    source = SurfaceFromImage(picture);
  } catch (const RenderError&) {
    return {};
  }
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
  platform::RasterImage out;
  if (cairo_surface_status(target) == CAIRO_STATUS_SUCCESS) {
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, factor, factor);
    cairo_set_source_surface(cr, source, 0, 0);
    // Cairo's best filter enlarges with the Catmull-Rom cubic; repeating the
    // edge pixels keeps the borders opaque.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // Replaces the target's pixels, alpha included, instead of blending onto the blank surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // On a Cairo error `out` stays empty, and both surfaces are still destroyed below.
    if (drawn) out = ImageFromSurface(target);
  }
  cairo_surface_destroy(target);
  cairo_surface_destroy(source);
  return out;
}

platform::RasterImage EnlargeBitmap(const platform::RasterImage& picture, int factor, uint64_t key,
                                    const RasterUpscaler& upscaler, UpscaleReport* report) {
  if (upscaler) {
    std::optional<platform::RasterImage> enlarged;
    try {
      enlarged = upscaler(picture, factor, key);
    } catch (const std::exception&) {
      enlarged.reset();
    }
    // Compared in 64 bits so the product cannot overflow. For 300 × 200 at factor 2 the answer
    // must be 600 × 400 with 960,000 bytes; checking the buffer matters because later code indexes
    // it by width and height.
    const bool fits = enlarged && int64_t(enlarged->width) == int64_t(picture.width) * factor &&
                      int64_t(enlarged->height) == int64_t(picture.height) * factor &&
                      enlarged->pixels.size() == size_t(enlarged->width) * size_t(enlarged->height) * 4;
    if (fits) {
      // The upscaler works on the samples: they stay in the picture's colours.
      enlarged->iccProfile = picture.iccProfile;
      return std::move(*enlarged);
    }
    if (report) report->fallbackKeys.push_back(key);
  }
  return EnlargeBitmapBicubic(picture, factor);
}

std::optional<Color> UniformBitmapColor(const platform::RasterImage& picture) {
  if (picture.width <= 0 || picture.height <= 0 || picture.pixels.size() < 4) return std::nullopt;
  const uint8_t* first = picture.pixels.data();
  for (size_t i = 4; i < picture.pixels.size(); i += 4) {
    // All four bytes count, so pixels that differ only in alpha are not uniform.
    if (std::memcmp(first, first + i, 4) != 0) return std::nullopt;
  }
  return MakeColor(first[0], first[1], first[2]);
}

DrawingRender RenderPictureEnlarged(const platform::RasterImage& picture, uint64_t key, Document& drawing,
                                    const BitmapLookup& images, const RasterUpscaler& upscaler,
                                    UpscaleReport* report) {
  const int width = picture.width, height = picture.height;
  // Checked first, so neither the fill nor the upscaler is started for a size
  // RenderDrawingToBitmap would refuse.
  if (width <= 0 || height <= 0 || uint64_t(width) * 2 * uint64_t(height) * 2 > kMaxRenderPixels) return {};
  platform::RasterImage enlarged;
  if (UniformBitmapColor(picture)) {
    enlarged.width = width * 2;
    enlarged.height = height * 2;
    enlarged.pixels.resize(size_t(enlarged.width) * enlarged.height * 4);
    // Copies the picture's own four bytes rather than the returned colour, whose alpha is forced
    // to 255, so a translucent flat picture stays translucent.
    for (size_t i = 0; i < enlarged.pixels.size(); i += 4) std::memcpy(&enlarged.pixels[i], picture.pixels.data(), 4);
    enlarged.iccProfile = picture.iccProfile;
    if (report) report->uniformPicture = true;
  } else {
    enlarged = EnlargeBitmap(picture, 2, key, upscaler, report);
    if (enlarged.width <= 0) return {};
  }
  // Each floating picture is enlarged once, however often it is placed; one
  // that cannot be enlarged is drawn from its own pixels.
  std::map<uint32_t, platform::RasterImage> enlargedImages;
  const BitmapLookup lookup = [&](uint32_t imageKey) -> const platform::RasterImage* {
    auto found = enlargedImages.find(imageKey);
    if (found == enlargedImages.end()) {
      const platform::RasterImage* original = images ? images(imageKey) : nullptr;
      // A missing picture is not remembered; the null makes the sink throw, and the object is
      // listed as skipped.
      if (!original) return nullptr;
      platform::RasterImage twice = EnlargeBitmap(*original, 2, imageKey, upscaler, report);
      found = enlargedImages.emplace(imageKey, twice.width > 0 ? std::move(twice) : *original).first;
    }
    // Handing out a picture of another size does not change the layout: drawImage scales by the
    // bitmap's real width and height to the object's own size. The map keeps its elements in
    // place, so earlier pointers hold.
    return &found->second;
  };
  // The drawing is still in single-size coordinates and gets scale 2; the picture is already
  // doubled and gets the identity.
  return RenderDrawingToBitmap(&enlarged, drawing, width * 2, height * 2, AffineMatrix2D::Scaling(2, 2), lookup,
                               AffineMatrix2D{});
}

}  // namespace pathlib
