// libFuzzer entry for the picture decoders: any bytes either decode to a
// well-formed picture or give an error, and the header probe agrees on the
// size of whatever decodes at full size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/ImageCodec.h"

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
