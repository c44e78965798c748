// The small picture a picture block shows: its pool picture composed with
// the block's colour steps, drawing and crops, fitted into 512 x 256 pixels,
// reduced to e-ink grey levels when the book or the picture asks for it, and
// kept as PNG bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "drawing/PictureCompositing.h"
#include "model/BookData.h"
#include "platform/ImageCodec.h"

// Decoded pool pictures by picture id; a picture too large to hold whole is
// held reduced (its width over the pool entry's gives the scale).
using PictureCache = std::map<uint32_t, std::shared_ptr<const platform::RasterImage>>;

inline constexpr int kThumbnailMaxWidth = 512;
inline constexpr int kThumbnailMaxHeight = 256;

// Most pixels a thumbnail decode makes; larger JPEG photos are decoded
// reduced (1/2 to 1/8) to fit, other formats over it get no thumbnail.
inline constexpr uint64_t kThumbnailMaxPixels = 40'000'000;

// A pool picture decoded for thumbnails, possibly reduced: `scale` is its
// size over the size the file declares (1 for a full-size decode). Empty
// when it could not be decoded.
struct ThumbnailSource {
  std::shared_ptr<const platform::RasterImage> image;
  double scale = 1.0;
};

// Decodes `asset` once for the thumbnails of `users` (the blocks showing it):
// reduced as far as the codec can while every user's thumbnail still gets
// all its pixels, and further when that alone would pass kThumbnailMaxPixels.
ThumbnailSource DecodeForThumbnails(const PictureAsset& asset, const std::vector<const BlockPicture*>& users);

// What a thumbnail needs besides its picture: the pool the drawing's image
// objects come from (none: they are left out) and the book's e-ink switch.
struct ThumbnailContext {
  const PicturePool* pool = nullptr;
  pathlib::EinkOutputSetting eink;
};

// Rebuilds `picture`'s thumbnail from `source`: the colour steps, the
// drawing and then each crop step in order (drawing and crop rectangles are
// in the full picture's pixels), then scaled down by area averaging to fit
// 512 x 256 (never scaled up), converted to sRGB from a colour profile (a
// thumbnail is only ever shown), then the grey levels. An empty source or a
// failed composition leaves the thumbnail empty.
void RebuildPictureThumbnail(BlockPicture& picture, const ThumbnailSource& source,
                             const ThumbnailContext& context = {});

// As above, the picture taken from `cache` when it holds the id, else
// decoded for this thumbnail alone (a decode here is not kept, so thumbnails
// never fill memory with full-size pictures).
void RebuildPictureThumbnail(BlockPicture& picture, const PictureAsset& asset, const PictureCache& cache,
                             const ThumbnailContext& context = {});

// The thumbnail of a new picture block (no colour steps, drawing or crops)
// that shows a picture of `pictureWidth` x `pictureHeight`, made from
// `image`, the picture or a copy of it reduced to no less than the
// thumbnail: as RebuildPictureThumbnail makes it but without a copy of the
// picture, its size that of the picture fitted into 512 x 256. PNG bytes
// and their size, none when it cannot be encoded. Safe on any thread, for
// the workers that bring pictures in.
void MakeNewBlockThumbnail(const platform::RasterImage& image, int pictureWidth, int pictureHeight,
                           const pathlib::EinkOutputSetting& eink, std::vector<uint8_t>& png, int32_t& width,
                           int32_t& height);

// Rebuilds the thumbnails of `pictures`, which all show `asset`, from one
// decode of it. Answers whether it decoded: false for no pictures.
bool RebuildPictureThumbnails(const std::vector<BlockPicture*>& pictures, const PictureAsset& asset,
                              const ThumbnailContext& context = {});

// The size `picture`'s thumbnail takes when made from `asset` decoded at
// full size: the picture cut by its crop steps and fitted into 512 x 256; 0
// x 0 for an asset without a size.
std::pair<int32_t, int32_t> ExpectedThumbnailSize(const BlockPicture& picture, const PictureAsset& asset);

// Makes `picture`'s thumbnail due: no PNG, and the size ExpectedThumbnailSize
// gives (none for an asset without a size), so that the block can be laid
// out before its thumbnail is made.
void MarkThumbnailDue(BlockPicture& picture, const PictureAsset& asset);

// What making the due thumbnails of the blocks that show one pool picture
// takes, copied out of the document so that a worker thread can make them.
struct ThumbnailJob {
  uint64_t contentGeneration = 0;  // the document's when the job was made
  PictureAsset asset;
  PicturePool drawingPictures;  // the pool pictures the blocks' drawings show
  pathlib::EinkOutputSetting eink;
  // Each block's id and picture part as it was; the thumbnail is made into it.
  std::vector<std::pair<uint32_t, BlockPicture>> blocks;
};

// Makes the job's thumbnails. Safe on any thread.
void RunThumbnailJob(ThumbnailJob& job);

namespace document {

// `image` scaled down to fit `maxWidth` x `maxHeight`, keeping its aspect
// (each side the scaled length truncated, at least 1), its colour profile
// kept; unchanged when it already fits.
platform::RasterImage FitImage(const platform::RasterImage& image, int maxWidth, int maxHeight);
// `image` scaled to `width` x `height` by averaging the pixels each target
// pixel covers (at least one); unchanged when it has that size.
platform::RasterImage ScaleImageTo(const platform::RasterImage& image, int width, int height);
// The size FitImage gives a `width` x `height` picture.
std::pair<int, int> FittedSize(int width, int height, int maxWidth, int maxHeight);

}  // namespace document
