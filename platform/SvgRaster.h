// SVG pictures drawn into pixels with librsvg, so that they become pictures
// like any other: the picture codecs read only raster formats.
#pragma once

#include <cstdint>
#include <span>

#include "platform/ImageCodec.h"

namespace platform {

// True when the bytes look like an SVG document (an "<svg" element near the
// start, after any XML declaration, comments or doctype).
bool LooksLikeSvg(std::span<const std::uint8_t> bytes);

// Draws an SVG document at the size it states (its width and height, else
// its view box), scaled down to fit within `maxPixels`, on a transparent
// ground. External files the document names are never read. Damaged or
// unreadable documents, documents without a size and documents that state
// more than `maxStatedPixels` ("picture too large: 100000 x 100000", as a
// raster picture over its cap) come back as an error. Safe on any thread.
DecodeResult RasterizeSvg(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels = 16'000'000,
                          std::uint64_t maxStatedPixels = UINT64_MAX);

}  // namespace platform
