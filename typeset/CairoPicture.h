// Decoded pictures as Cairo image surfaces, for the page raster, the
// drop-cap plates and the block view.
#pragma once

#include <cairo.h>

#include "platform/ImageCodec.h"

namespace typeset {

// A new ARGB32 surface holding the picture premultiplied, in sRGB (a
// picture with a colour profile converted), or nullptr for an empty
// picture, one with fewer pixels than its size says, or one Cairo cannot
// make a surface of that size for. The caller owns the surface.
cairo_surface_t* SurfaceFromPicture(const platform::RasterImage& picture);

}  // namespace typeset
