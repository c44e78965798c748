// Rasterizing SVG pictures through librsvg onto a Cairo image surface.
#include "platform/SvgRaster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <string>
#include <string_view>

namespace platform {

namespace {

// librsvg's message, without the line end its XML parser leaves on it.
std::string DamagedMessage(const GError* error, const char* otherwise) {
  std::string message = error ? error->message : otherwise;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return "damaged SVG data: " + message;
}

}  // namespace

bool LooksLikeSvg(std::span<const std::uint8_t> bytes) {
  // Only the first 4096 bytes are searched, so a longer preamble hides the element; the min keeps
  // a short document in bounds.
  const std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 4096));
  return head.find("<svg") != std::string_view::npos;
}

DecodeResult RasterizeSvg(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels, std::uint64_t maxStatedPixels) {
  DecodeResult result;
  GError* error = nullptr;
  // Without a base file the document cannot reach any file beside it.
  RsvgHandle* handle = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error);
  if (!handle) {
    result.error = DamagedMessage(error, "unreadable");
    if (error) g_error_free(error);
    return result;
  }
  double width = 0, height = 0;
  // This fails when a side is given as a percentage, which has no pixel size by itself; the view
  // box's width and height then stand in as pixels.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength w{}, h{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &viewBox);
    if (hasViewBox) width = viewBox.width, height = viewBox.height;
  }
  // Written as a negated test so that NaN is refused too. The upper bounds keep the area under
  // 1e12, which the integer arithmetic below holds easily.
  if (!(width >= 1 && height >= 1 && width < 1e6 && height < 1e6)) {
    g_object_unref(handle);
    result.error = "SVG picture without a usable size";
    return result;
  }
  const double area = width * height;
  if (area > double(maxStatedPixels)) {
    g_object_unref(handle);
    result.error = "picture too large: " + std::to_string(std::llround(width)) + " x " + std::to_string(std::llround(height));
    return result;
  }
  // The square root spreads the cut over both sides: 8000 x 4000 against 16,000,000 gives 0.7071,
  // so 5657 x 2828 = 15,997,996 pixels.
  const double scale = area > double(maxPixels) ? std::sqrt(double(maxPixels) / area) : 1.0;
  int64_t pixelWidth = std::max<int64_t>(1, std::llround(width * scale));
  int64_t pixelHeight = std::max<int64_t>(1, std::llround(height * scale));
  // Rounding both sides up, or the one-pixel minimum of a thin picture, can
  // pass the limit: the longer side gives way.
  const int64_t limit = int64_t(std::min<std::uint64_t>(maxPixels, INT64_MAX / 2));
  if (pixelWidth * pixelHeight > limit) {
    // With a limit of 100, a 1000 x 1 picture scales to 316 x 1, still too many, and its width
    // becomes 100 / 1 = 100.
    if (pixelWidth >= pixelHeight) {
      pixelWidth = std::max<int64_t>(1, limit / pixelHeight);
    } else {
      pixelHeight = std::max<int64_t>(1, limit / pixelWidth);
    }
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(pixelWidth), int(pixelHeight));
  // Cairo reports failure through the status of the surface it returns, not by a null pointer, so
  // even a failed one is destroyed.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    result.error = "out of memory for the SVG picture";
    return result;
  }
  cairo_t* cr = cairo_create(surface);
  // The viewport has the final pixel size, so librsvg scales the shapes themselves and no finished
  // pixels are resampled.
  const RsvgRectangle viewport{0, 0, double(pixelWidth), double(pixelHeight)};
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
  cairo_destroy(cr);
  g_object_unref(handle);
  if (!drawn) {
    result.error = DamagedMessage(error, "cannot be drawn");
    if (error) g_error_free(error);
    cairo_surface_destroy(surface);
    return result;
  }
  // Pending drawing must reach the memory before the pixels are read directly.
  cairo_surface_flush(surface);
  // Cairo's pixels are premultiplied native-endian ARGB words.
  RasterImage& image = result.image;
  image.width = int(pixelWidth);
  image.height = int(pixelHeight);
  image.pixels.resize(size_t(pixelWidth) * size_t(pixelHeight) * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows are stepped by Cairo's stride, which may exceed four bytes times the width; the output is
  // packed without gaps.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < pixelHeight; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < pixelWidth; ++x) {
      const uint32_t argb = row[x];
      const uint32_t a = argb >> 24;
      // Undoes the premultiplying, rounded to nearest: c = 64 at a = 128 gives (16320 + 64) / 128
      // = 128. Alpha 0 would divide by zero and has no colour to recover; the cap holds a channel
      // greater than its alpha at 255.
      auto channel = [a](uint32_t c) { return static_cast<uint8_t>(a == 0 ? 0 : std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
      uint8_t* p = &image.pixels[(size_t(y) * size_t(pixelWidth) + size_t(x)) * 4];
      p[0] = channel((argb >> 16) & 0xFF);
      p[1] = channel((argb >> 8) & 0xFF);
      p[2] = channel(argb & 0xFF);
      p[3] = static_cast<uint8_t>(a);
    }
  }
  cairo_surface_destroy(surface);
  return result;
}

}  // namespace platform
