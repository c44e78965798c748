// Thumbnails of picture blocks, made with plain pixel code: area
// averaging, PNG.
#include "document/PictureThumbnail.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/ColourProfile.h"

using platform::RasterImage;

namespace document {

// Makes the small PNG thumbnails of picture blocks. A picture comes from the cache or is decoded,
// reduced where that is enough, then composed with its edit steps and drawing, fitted to the
// thumbnail limits, converted to sRGB, given its grey levels and encoded. Blocks showing the same
// picture can share one decoded source, and a job does this work on copies. MarkThumbnailDue sets
// just the expected size until then. Fitting never enlarges and keeps each side at least 1: within
// 512 x 256, 1024 x 100 becomes 512 x 50 and 2048 x 1 becomes 512 x 1.
std::pair<int, int> FittedSize(int width, int height, int maxWidth, int maxHeight) {
  if (width <= maxWidth && height <= maxHeight) return {width, height};
  const double scale = std::min(double(maxWidth) / width, double(maxHeight) / height);
  return {std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
}

RasterImage FitImage(const RasterImage& image, int maxWidth, int maxHeight) {
  if (image.width <= maxWidth && image.height <= maxHeight) return image;
  const auto [width, height] = FittedSize(image.width, image.height, maxWidth, maxHeight);
  return ScaleImageTo(image, width, height);
}

RasterImage ScaleImageTo(const RasterImage& image, int width, int height) {
  if (image.width == width && image.height == height) return image;
  RasterImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(size_t(out.width) * out.height * 4);
  // The averaged values are still in the source's colour space, so the profile must go along for
  // the later sRGB conversion.
  out.iccProfile = image.iccProfile;
  // Each target pixel averages the source pixels its area covers (whole
  // pixels, at least one), weighting colour by alpha so transparent pixels
  // do not darken the edges.
  for (int ty = 0; ty < out.height; ++ty) {
    // Neighbouring ranges meet without gaps when shrinking: 10 source rows onto 4 give 0-1, 2-4,
    // 5-6 and 7-9.
    const int y0 = ty * image.height / out.height;
    // When enlarging, the range can come out empty, as for the first of 4 rows made from 2; the
    // max then gives it one source row.
    const int y1 = std::max(y0 + 1, (ty + 1) * image.height / out.height);
    for (int tx = 0; tx < out.width; ++tx) {
      const int x0 = tx * image.width / out.width;
      const int x1 = std::max(x0 + 1, (tx + 1) * image.width / out.width);
      uint64_t r = 0, g = 0, b = 0, a = 0;
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* p = &image.pixels[(size_t(sy) * image.width + x0) * 4];
        for (int sx = x0; sx < x1; ++sx, p += 4) {
          r += uint64_t(p[0]) * p[3];
          g += uint64_t(p[1]) * p[3];
          b += uint64_t(p[2]) * p[3];
          a += p[3];
        }
      }
      const uint64_t count = uint64_t(y1 - y0) * (x1 - x0);
      uint8_t* q = &out.pixels[(size_t(ty) * out.width + tx) * 4];
      // Colour is divided by the alpha sum and alpha by the pixel count, both rounded. An opaque
      // 200 beside a fully transparent pixel gives colour 200 and alpha 128. With no alpha at all
      // the colour stays 0.
      if (a > 0) {
        q[0] = static_cast<uint8_t>((r + a / 2) / a);
        q[1] = static_cast<uint8_t>((g + a / 2) / a);
        q[2] = static_cast<uint8_t>((b + a / 2) / a);
      }
      q[3] = static_cast<uint8_t>((a + count / 2) / count);
    }
  }
  return out;
}

}  // namespace document

namespace {

// The fraction of the full picture a block's thumbnail needs to get every
// pixel it shows: its final crop fitted into 512 x 256, never above 1.
double NeededScale(const BlockPicture& picture, double fullWidth, double fullHeight) {
  double width = fullWidth, height = fullHeight;
  for (const auto& step : picture.editSteps) {
    if (step.kind != PictureEditStep::kCrop) continue;
    const double w = step.SlotFloat(PictureEditStep::kCropWidth), h = step.SlotFloat(PictureEditStep::kCropHeight);
    // Crop slots that are not finite or are below 1 are ignored, so they cannot shrink the size to
    // nothing.
    if (std::isfinite(w) && std::isfinite(h) && w >= 1 && h >= 1) {
      width = std::min(width, w);
      height = std::min(height, h);
    }
  }
  if (width < 1 || height < 1) return 1.0;
  // For 4000 x 3000 cropped to 1000 x 500 this is min(0.512, 0.512), so about half size;
  // uncropped, about 0.085 would do.
  return std::min(1.0, std::min(kThumbnailMaxWidth / width, kThumbnailMaxHeight / height));
}

}  // namespace

ThumbnailSource DecodeForThumbnails(const PictureAsset& asset, const std::vector<const BlockPicture*>& users) {
  const platform::ProbeResult probe = platform::ProbeImageSize(asset.bytes);
  platform::DecodeLimits limits;
  limits.maxPixels = kThumbnailMaxPixels;
  if (probe.ok()) {
    limits.minScale = 0;
    for (const BlockPicture* user : users) {
      // All users share the one decoded image, so the most demanding decides: needs of 0.085 and
      // 0.512 give 0.512.
      limits.minScale = std::max(limits.minScale, NeededScale(*user, probe.width, probe.height));
    }
    // A camera photo over the limit is decoded reduced rather than not at all.
    limits.minScale = platform::ReducedDecodeScale(probe.width, probe.height, limits.minScale, limits.maxPixels);
  }
  auto decoded = platform::DecodeImage(asset.bytes, limits);
  // A source without an image makes RebuildPictureThumbnail leave the thumbnail empty.
  if (!decoded.ok()) return {};
  ThumbnailSource source;
  // Kept with the image because crop steps are measured in pixels of the full picture, not of the
  // reduced one.
  source.scale = decoded.scale;
  source.image = std::make_shared<const RasterImage>(std::move(decoded.image));
  return source;
}

void RebuildPictureThumbnail(BlockPicture& picture, const ThumbnailSource& source, const ThumbnailContext& context) {
  // Cleared first, so each early return below leaves no thumbnail instead of an outdated one.
  picture.thumbnail.clear();
  picture.thumbnailWidth = picture.thumbnailHeight = 0;
  if (!source.image) return;
  // Stands in for a missing pool, as the composition needs one to refer to.
  static const PicturePool kNoPool;
  pathlib::ComposedPicture composed =
      pathlib::ComposeDecodedPicture(*source.image, source.scale, picture, context.pool ? *context.pool : kNoPool);
  if (!composed.ok()) return;
  RasterImage image = document::FitImage(composed.image, kThumbnailMaxWidth, kThumbnailMaxHeight);
  // Done after fitting, so only the small image is converted, and before the grey levels, which
  // then work on sRGB values.
  platform::ConvertToSrgb(image);
  pathlib::ApplyPictureGreyLevels(image, pathlib::FindPictureGreyLevels(picture.editSteps, context.eink));
  auto png = platform::EncodePng(image);
  if (!png.ok()) return;
  picture.thumbnail = std::move(png.bytes);
  picture.thumbnailWidth = image.width;
  picture.thumbnailHeight = image.height;
}

void MakeNewBlockThumbnail(const platform::RasterImage& image, int pictureWidth, int pictureHeight,
                           const pathlib::EinkOutputSetting& eink, std::vector<uint8_t>& png, int32_t& width,
                           int32_t& height) {
  // Sized from the full picture, since `image` may be a reduced copy: a 4096 x 1024 picture gives
  // 512 x 128 even when `image` is 1024 x 256.
  const auto [fittedWidth, fittedHeight] =
      document::FittedSize(pictureWidth, pictureHeight, kThumbnailMaxWidth, kThumbnailMaxHeight);
  RasterImage fitted = document::ScaleImageTo(image, fittedWidth, fittedHeight);
  platform::ConvertToSrgb(fitted);
  // A new block has no edit steps yet, so just the e-ink setting counts.
  pathlib::ApplyPictureGreyLevels(fitted, pathlib::FindPictureGreyLevels({}, eink));
  auto encoded = platform::EncodePng(fitted);
  // On failure the three outputs keep what the caller put in them.
  if (!encoded.ok()) return;
  png = std::move(encoded.bytes);
  width = fitted.width;
  height = fitted.height;
}

void RebuildPictureThumbnail(BlockPicture& picture, const PictureAsset& asset, const PictureCache& cache,
                             const ThumbnailContext& context) {
  if (auto cached = cache.find(picture.pictureId); cached != cache.end() && cached->second) {
    // A picture too large to hold whole is cached reduced.
    const double scale = asset.width > 0 ? double(cached->second->width) / asset.width : 1.0;
    RebuildPictureThumbnail(picture, ThumbnailSource{cached->second, scale}, context);
  } else {
    RebuildPictureThumbnail(picture, DecodeForThumbnails(asset, {&picture}), context);
  }
}

bool RebuildPictureThumbnails(const std::vector<BlockPicture*>& pictures, const PictureAsset& asset,
                              const ThumbnailContext& context) {
  if (pictures.empty()) return false;
  // Decoded once for all the blocks, at the scale the most demanding one needs.
  const ThumbnailSource source = DecodeForThumbnails(asset, {pictures.begin(), pictures.end()});
  for (BlockPicture* picture : pictures) RebuildPictureThumbnail(*picture, source, context);
  // True says that there were blocks to handle, not that each got a thumbnail.
  return true;
}

// Works on numbers alone, so the size is known before anything is decoded.
std::pair<int32_t, int32_t> ExpectedThumbnailSize(const BlockPicture& picture, const PictureAsset& asset) {
  int width = asset.width, height = asset.height;
  if (width <= 0 || height <= 0) return {0, 0};
  // The crops as the composition applies them, each to what the ones
  // before it left.
  for (const PictureEditStep& step : picture.editSteps) {
    if (step.kind != PictureEditStep::kCrop) continue;
    const pathlib::CropRect rect = pathlib::CropRectFor(step, width, height);
    width = rect.w;
    height = rect.h;
  }
  return document::FittedSize(width, height, kThumbnailMaxWidth, kThumbnailMaxHeight);
}

void MarkThumbnailDue(BlockPicture& picture, const PictureAsset& asset) {
  picture.thumbnail.clear();
  // No bytes but a real size marks a thumbnail still to be made, where a failed rebuild leaves 0 x
  // 0.
  std::tie(picture.thumbnailWidth, picture.thumbnailHeight) = ExpectedThumbnailSize(picture, asset);
}

void RunThumbnailJob(ThumbnailJob& job) {
  std::vector<BlockPicture*> pictures;
  // These point into the job's own copies, so the results end up in job.blocks, where
  // TakeThumbnails reads them; the list must not change while they are in use.
  for (auto& [id, picture] : job.blocks) pictures.push_back(&picture);
  RebuildPictureThumbnails(pictures, job.asset, {&job.drawingPictures, job.eink});
}
