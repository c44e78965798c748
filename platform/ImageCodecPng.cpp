// PNG reading and writing through libpng's simplified interface, which keeps
// libpng's setjmp error handling inside libpng and reports failures as text.
#include <png.h>

#include <algorithm>

#include "platform/ImageCodec.h"
#include "platform/detail/ImageCodecFormats.h"

namespace platform {

namespace detail {

namespace {

// Owns a png_image and releases what libpng holds for it.
struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

// Deflate expands at most 1032 times; a file smaller than its pixel rows
// divided by that cannot hold them, whatever its header claims.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

bool TooShortForRows(std::uint64_t width, std::uint64_t height, std::size_t fileSize) {
  // One filter byte per row and at least one bit per pixel.
  const std::uint64_t rowBytes = 1 + (width + 7) / 8;
  return rowBytes * height / kMaxDeflateRatio > fileSize;
}

std::string PngMessage(const png_image& image) {
  return image.message[0] != '\0' ? std::string(image.message) : std::string("unreadable data");
}

}  // namespace

DecodeResult DecodePng(Bytes bytes, const DecodeLimits& limits) {
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) {
    return DecodeFailure("damaged PNG data: " + PngMessage(png.image));
  }
  if (auto error = CheckPictureSize(png.image.width, png.image.height, limits); !error.empty()) {
    return DecodeFailure(std::move(error));
  }
  if (TooShortForRows(png.image.width, png.image.height, bytes.size())) {
    return DecodeFailure("damaged PNG data: " + std::to_string(bytes.size()) + " bytes cannot hold " +
                         std::to_string(png.image.width) + " x " + std::to_string(png.image.height) + " pixels");
  }

  DecodeResult result;
  AllocatePixels(result.image, static_cast<int>(png.image.width), static_cast<int>(png.image.height));
  png.image.format = PNG_FORMAT_RGBA;
  if (!png_image_finish_read(&png.image, nullptr, result.image.pixels.data(), 0, nullptr)) {
    return DecodeFailure("damaged PNG data: " + PngMessage(png.image));
  }
  return result;
}

ProbeResult ProbePng(Bytes bytes) {
  // The signature is followed by the IHDR chunk: length 13, type, width, height.
  static constexpr std::uint8_t kIhdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (bytes.size() < 24 || !std::equal(std::begin(kIhdr), std::end(kIhdr), bytes.begin() + 8) ||
      !ReadU32BE(bytes, 16, width) || !ReadU32BE(bytes, 20, height)) {
    return ProbeFailure("damaged PNG data: no IHDR chunk after the signature");
  }
  // PNG sizes are at most 2^31 - 1; anything larger is damage, not a size.
  if (width > 0x7fffffffu || height > 0x7fffffffu) return ProbeFailure("damaged PNG data: invalid IHDR size");
  return ProbeSize(width, height);
}

}  // namespace detail

namespace {

bool IsOpaque(const RasterImage& image) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 255) return false;
  }
  return true;
}

std::vector<std::uint8_t> DropAlpha(const RasterImage& image) {
  std::vector<std::uint8_t> rgb(image.pixels.size() / 4 * 3);
  for (std::size_t from = 0, to = 0; from < image.pixels.size(); from += 4, to += 3) {
    rgb[to] = image.pixels[from];
    rgb[to + 1] = image.pixels[from + 1];
    rgb[to + 2] = image.pixels[from + 2];
  }
  return rgb;
}

EncodeResult EncodeFailure(std::string message) {
  EncodeResult result;
  result.error = "cannot write PNG: " + std::move(message);
  return result;
}

}  // namespace

EncodeResult EncodePng(const RasterImage& image) {
  if (auto error = detail::CheckRasterImage(image); !error.empty()) return EncodeFailure(std::move(error));
  try {
    detail::PngImage png;
    png.image.width = static_cast<png_uint_32>(image.width);
    png.image.height = static_cast<png_uint_32>(image.height);

    // An opaque picture loses nothing without its alpha channel and makes a
    // smaller file.
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* source = image.pixels.data();
    png.image.format = PNG_FORMAT_RGBA;
    if (IsOpaque(image)) {
      rgb = DropAlpha(image);
      source = rgb.data();
      png.image.format = PNG_FORMAT_RGB;
    }

    // Writing into a buffer of the worst-case size compresses once; asking
    // libpng for the exact size first would compress twice.
    EncodeResult result;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png.image);
    result.bytes.resize(size);
    if (!png_image_write_to_memory(&png.image, result.bytes.data(), &size, 0, source, 0, nullptr)) {
      return EncodeFailure(detail::PngMessage(png.image));
    }
    result.bytes.resize(size);
    result.bytes.shrink_to_fit();
    return result;
  } catch (const std::bad_alloc&) {
    return EncodeFailure("not enough memory");
  }
}

}  // namespace platform
