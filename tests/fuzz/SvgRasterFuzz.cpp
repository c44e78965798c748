// libFuzzer entry for SVG pictures (as EPUB books carry them): any bytes
// either draw into a picture within the pixel limit or give an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/SvgRaster.h"
#include "tests/fuzz/FuzzSeeds.h"

// The driver above starts from these two pictures, one sized by width and height and one by a view
// box alone, and splices the pieces into them. Input that fails the format check ends there; the
// rest is rasterized under a limit of one million pixels. A result that reports success must then
// agree with itself in sides, area and buffer length, or the run aborts.
std::vector<std::string> QuillfernFuzzSeeds() {
  return {"<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"16\">"
          "<rect x=\"1\" y=\"1\" width=\"30\" height=\"10\" fill=\"#c33\" stroke=\"navy\"/>"
          "<text x=\"2\" y=\"12\" font-size=\"9\">Caf\xC3\xA9</text></svg>",
          "<!-- a view box only --><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 300 100\">"
          "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient></defs>"
          "<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"url(#g)\"/><image href=\"other.png\" width=\"5\" height=\"5\"/>"
          "<path d=\"M0 0 L10 10 C 20 20 30 5 40 40 Z\"/></svg>"};
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"<svg", "</svg>", "width=\"", "height=\"", "viewBox=\"", "<use href=\"#g\"/>", "<g id=\"g\">", "</g>",
          "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaa\">]>", "&a;", "1e9", "%", "xlink:href=\"file:///etc/passwd\""};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  if (!platform::LooksLikeSvg(bytes)) return 0;
  const platform::DecodeResult result = platform::RasterizeSvg(bytes, 1'000'000);
  if (result.ok()) {
    const auto& image = result.image;
    // The signs are tested first, so the casts see positive sides only. The area is computed in 64
    // bits so that huge sides cannot wrap to a small product.
    if (image.width <= 0 || image.height <= 0 || uint64_t(image.width) * uint64_t(image.height) > 1'000'000 ||
        image.pixels.size() != size_t(image.width) * image.height * 4) {
      std::abort();
    }
  }
  return 0;
}
