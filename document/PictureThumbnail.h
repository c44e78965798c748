// The small picture a picture block shows: its pool picture with the block's
// crop steps applied, fitted into 512 x 256 pixels and kept as PNG bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "model/BookData.h"
#include "platform/ImageCodec.h"

// Decoded pool pictures by picture id.
using PictureCache = std::map<uint32_t, std::shared_ptr<const platform::RasterImage>>;

inline constexpr int kThumbnailMaxWidth = 512;
inline constexpr int kThumbnailMaxHeight = 256;

// Rebuilds `picture`'s thumbnail from `asset`: the picture decoded (taken
// from `cache` when it holds the id; a decode here is not kept, so thumbnails
// never fill memory with full-size pictures), each crop step applied in
// order, then scaled down by area averaging to fit 512 x 256 (never scaled
// up). A picture that cannot be decoded leaves the thumbnail empty. Colour
// steps and e-ink grey levels are not applied to thumbnails yet.
void RebuildPictureThumbnail(BlockPicture& picture, const PictureAsset& asset, const PictureCache& cache);

namespace document {

// `image` cut to the rectangle (rounded to whole pixels and clipped to the
// picture); the picture itself when the rectangle holds no pixel.
platform::RasterImage CropImage(const platform::RasterImage& image, double x, double y, double width, double height);
// `image` scaled down to fit `maxWidth` x `maxHeight`, keeping its aspect;
// unchanged when it already fits.
platform::RasterImage FitImage(const platform::RasterImage& image, int maxWidth, int maxHeight);

}  // namespace document
