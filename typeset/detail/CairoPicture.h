// Decoded pictures as Cairo image surfaces, for the page raster and the
// drop-cap plates.
#pragma once

#include <cairo.h>

#include "platform/ImageCodec.h"

namespace typeset::detail {

// A new ARGB32 surface holding the picture premultiplied, or nullptr when
// Cairo cannot make one of that size. The caller owns the surface.
cairo_surface_t* SurfaceFromPicture(const platform::RasterImage& picture);

}  // namespace typeset::detail
