// Pictures of auto shapes: a shape's generated content fitted into a small
// picture, optionally with its handles drawn as the editor shows them (drag
// handles as circles, click handles as squares, in the handle's colour).
// Used for the shape library's thumbnails and for previews.
#pragma once

#include "drawing/Objects.h"
#include "platform/ImageCodec.h"

namespace pathlib {

// Straight RGBA on a transparent background; empty when the size is not
// positive. The shape's content (and handles, when asked) fills the picture
// less `margin` pixels on each side, keeping its proportions.
platform::RasterImage RenderAutoShapePreview(const AutoShape& shape, int width, int height, bool withHandles,
                                             double margin = 4);

}  // namespace pathlib
