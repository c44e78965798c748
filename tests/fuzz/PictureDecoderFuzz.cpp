// libFuzzer entry for the picture decoders: any bytes either decode to a
// well-formed picture or give an error, and the header probe agrees on the
// size of whatever decodes at full size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/ImageCodec.h"
#include "tests/fuzz/FuzzSeeds.h"

std::vector<std::string> QuillfernFuzzSeeds() {
  platform::RasterImage image{5, 3, std::vector<uint8_t>(5 * 3 * 4)};
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(i * 37);
  const auto png = platform::EncodePng(image).bytes;
  const auto jpeg = platform::EncodeJpeg(image, 80).bytes;
  // A 2 x 2 24-bit BMP and a 1 x 1 GIF, written by hand.
  const std::string bmp("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0"
                        "\x10\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xFF\0\0\0\xFF\0\0\0\0\0\0\xFF\xFF\xFF\xFF\0\0",
                        70);
  const std::string gif("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xFF\xFF\xFF,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 35);
  // A 2 x 2 uncompressed 8-bit grey TIFF: header, a directory of nine
  // entries at byte 8, the four pixels at byte 122.
  std::string tiff("II*\0\x08\0\0\0\x09\0", 10);
  auto entry = [&tiff](uint16_t tag, uint16_t type, uint32_t value) {
    const uint8_t bytes[12] = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(type), 0, 1, 0, 0, 0,
                               uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    tiff.append(reinterpret_cast<const char*>(bytes), 12);
  };
  entry(256, 3, 2);    // width
  entry(257, 3, 2);    // height
  entry(258, 3, 8);    // bits per sample
  entry(259, 3, 1);    // no compression
  entry(262, 3, 1);    // black is zero
  entry(273, 4, 122);  // strip offset
  entry(277, 3, 1);    // samples per pixel
  entry(278, 3, 2);    // rows per strip
  entry(279, 4, 4);    // strip byte count
  tiff.append(4, '\0');  // no further directory
  tiff.append("\x00\x55\xAA\xFF", 4);
  return {std::string(png.begin(), png.end()), std::string(jpeg.begin(), jpeg.end()), bmp, gif, tiff};
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"IHDR", "IDAT", "IEND", "PLTE", "tRNS", "\xFF\xD8", "\xFF\xC0", "\xFF\xC4", "\xFF\xDA", "\xFF\xD9",
          "GIF89a", "!\xF9", ",", "II*", "MM\0*", "BM"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  platform::DecodeLimits limits;
  limits.maxPixels = 4'000'000;  // keeps each run's memory small
  const platform::DecodeResult full = platform::DecodeImage(bytes, limits);
  if (full.ok()) {
    const auto& image = full.image;
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * image.height * 4) {
      std::abort();
    }
    const platform::ProbeResult probe = platform::ProbeImageSize(bytes);
    if (!probe.ok() || probe.width != image.width || probe.height != image.height) std::abort();
  }
  limits.minScale = 0.125;
  platform::DecodeImage(bytes, limits);
  return 0;
}
