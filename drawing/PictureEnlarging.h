// Pictures enlarged for print: the upscaler the caller hands in, the
// bicubic enlargement that stands in when it cannot help, and a picture with
// its drawing rendered at twice its size. Keeps no state: safe on any thread
// as long as each call has its own inputs (the upscaler included).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "drawing/Render.h"

namespace pathlib {

// Enlarges `picture` (straight RGBA) `factor` times; nothing when it cannot,
// and the caller then enlarges the picture itself. `key` names the picture
// for the upscaler's cache of results. May throw.
using RasterUpscaler =
    std::function<std::optional<platform::RasterImage>(const platform::RasterImage& picture, int factor, uint64_t key)>;

// What happened while enlarging for print.
struct UpscaleReport {
  // Keys of pictures enlarged bicubically because the upscaler gave
  // nothing, a picture of the wrong size, or threw.
  std::vector<uint64_t> fallbackKeys;
  // The picture was one colour and was enlarged by filling.
  bool uniformPicture = false;
};

// `picture` enlarged `factor` times with a bicubic (Catmull-Rom) filter,
// edge pixels repeated outwards, in sRGB (Cairo does the filtering). Empty
// for an empty picture, a factor below 1, or a result above
// kMaxRenderPixels.
platform::RasterImage EnlargeBitmapBicubic(const platform::RasterImage& picture, int factor);

// The upscaler's answer when it is exactly `factor` times the size of
// `picture` (in the picture's colours, its profile kept); otherwise (no
// upscaler, no answer, a wrong size, a throw) the bicubic enlargement, and
// with an upscaler the key goes into the report's fallback keys (`report`
// may be null).
platform::RasterImage EnlargeBitmap(const platform::RasterImage& picture, int factor, uint64_t key,
                                    const RasterUpscaler& upscaler, UpscaleReport* report);

// The colour every pixel of `picture` has (its alpha forced to 255), or
// nothing when two pixels differ or the picture is empty.
std::optional<Color> UniformBitmapColor(const platform::RasterImage& picture);

// `picture` (width × height pixels) with `drawing` at twice the size: the
// picture enlarged with `key` (filled when it is one colour), the drawing's
// image objects each enlarged once per key the same way, and the drawing
// drawn over it at scale 2. An object that cannot be drawn is skipped and
// listed; the render is empty when a side is not positive or the doubled
// size is above kMaxRenderPixels.
DrawingRender RenderPictureEnlarged(const platform::RasterImage& picture, uint64_t key, Document& drawing,
                                    const BitmapLookup& images, const RasterUpscaler& upscaler,
                                    UpscaleReport* report);

}  // namespace pathlib
