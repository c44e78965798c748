/*
 * Turns a picture block into finished pixels along two routes that share the same edit steps.
 * ComposeDecodedPicture recolours the decoded picture, paints the drawing over it and then cuts
 * the crops, rescaling drawing and crops when the decoder reduced the picture;
 * ComposePrintedPicture and RenderPictureToPng add grey levels and encoding on top.
 * RenderPictureForPrint follows the same order but enlarges between the colour steps and the
 * crops, so its crops are worked out at single size and doubled. Drawing coordinates and crop
 * slots count in pixels of the uncropped pool picture, which is why the crops come after the
 * drawing on both routes.
 */
#include "drawing/PictureCompositing.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "drawing/PannFormat.h"
#include "drawing/PictureEnlarging.h"
#include "drawing/Render.h"
#include "platform/ColourProfile.h"
#include "typeset/ExportMetadata.h"

namespace pathlib {

namespace {

// These kinds join PictureEditStep::kCrop as the values of PictureEditStep::kind. The first three
// change pixels in ApplyPictureEditStep; kEinkSettings only carries parameters, which
// FindPictureGreyLevels reads.
constexpr uint32_t kDesaturate = 2, kBrightness = 3, kContrast = 4, kEinkSettings = 8;

uint8_t ClampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// The weights add up to 1, and the fraction is dropped rather than rounded: pure red gives 0.299 *
// 255 = 76.245, so 76.
int GreyOf(const uint8_t* p) { return SaturatedInt(0.587f * p[1] + 0.114f * p[2] + 0.299f * p[0]); }

// Also true for e-ink settings and unknown kinds; ApplyPictureEditStep lets those fall through
// without touching a pixel.
bool IsColourStep(uint32_t kind) { return kind != 0 && kind != PictureEditStep::kCrop; }

// The pool pictures a drawing's image objects show, decoded once each for
// one composition.
class DecodedPool {
 public:
  explicit DecodedPool(const PicturePool& pool) : pool_(pool) {}
  // The lookup captures `this`, so it must not be called after the DecodedPool is gone; callers
  // keep both in the same scope.
  BitmapLookup Lookup() {
    return [this](uint32_t key) -> const platform::RasterImage* {
      auto found = decoded_.find(key);
      if (found == decoded_.end()) {
        platform::RasterImage image;
        // A key missing from the pool is stored as an empty image too, so it is searched for only
        // once and answered with null from then on.
        if (auto asset = pool_.find(key); asset != pool_.end()) image = platform::DecodeImage(asset->second.bytes).image;
        found = decoded_.emplace(key, std::move(image)).first;
      }
      return found->second.width > 0 ? &found->second : nullptr;
    };
  }

 private:
  const PicturePool& pool_;
  // A std::map keeps its elements in place when others are added, so pointers handed out by the
  // lookup stay valid while more pictures are decoded.
  std::map<uint32_t, platform::RasterImage> decoded_;
};

}  // namespace

int SaturatedInt(double v) {
  // NaN has to go first: it fails both comparisons below and would reach the cast, which is
  // undefined for it. In range, the cast drops the fraction towards zero, so 2.9 gives 2 and -2.9
  // gives -2.
  if (std::isnan(v)) return 0;
  if (v >= double(INT_MAX)) return INT_MAX;
  if (v <= double(INT_MIN)) return INT_MIN;
  return int(v);
}

// Needs a width and height of at least 1, or the clamps get an upper bound below their lower one.
// For a 100 × 80 picture the slots 90, -5, 50, 200 give x 90, y 0, w 10, h 80.
CropRect CropRectFor(const PictureEditStep& step, int width, int height) {
  CropRect r;
  r.x = std::clamp(SaturatedInt(step.SlotFloat(0)), 0, width - 1);
  r.y = std::clamp(SaturatedInt(step.SlotFloat(1)), 0, height - 1);
  // The corner lies inside the picture, so at least one pixel is left beside it; the outer max
  // matters only for a zero or negative size in the step.
  r.w = std::max(1, std::min(width - r.x, SaturatedInt(step.SlotFloat(2))));
  r.h = std::max(1, std::min(height - r.y, SaturatedInt(step.SlotFloat(3))));
  return r;
}

platform::RasterImage CropImagePixels(const platform::RasterImage& image, const CropRect& r) {
  return typeset::CroppedPicture(image, {r.x, r.y, r.w, r.h});
}

void ApplyPictureEditStep(platform::RasterImage& image, const PictureEditStep& step) {
  // Keeps the precondition of CropRectFor, which cannot place a corner in an empty picture.
  if (image.width <= 0 || image.height <= 0) return;
  const float p0 = step.SlotFloat(0);
  // Runs `change` on red, green and blue of each pixel and leaves the fourth byte, alpha, alone.
  // The result may leave 0 to 255, as it is clamped on the way back.
  auto perChannel = [&](auto&& change) {
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
      for (int c = 0; c < 3; ++c) image.pixels[i + c] = ClampByte(change(image.pixels[i + c]));
    }
  };
  switch (step.kind) {
    case PictureEditStep::kCrop:
      image = CropImagePixels(image, CropRectFor(step, image.width, image.height));
      break;
    case kDesaturate: {
      // std::clamp would let NaN through, so it is taken as strength 0, which leaves the colours
      // as they are.
      const float s = std::isnan(p0) ? 0.f : std::clamp(p0, 0.f, 1.f);
      for (size_t i = 0; i < image.pixels.size(); i += 4) {
        const int grey = GreyOf(&image.pixels[i]);
        for (int c = 0; c < 3; ++c) {
          const int v = image.pixels[i + c];
          // Moves the channel the fraction s of the way to the grey: v 200, grey 100 and s 0.5
          // give -50 + 200 = 150.
          image.pixels[i + c] = ClampByte(SaturatedInt((grey - v) * s + v));
        }
      }
      break;
    }
    case kBrightness: {
      // The slot is a fraction of the full range: 0.5 gives 127.5, so 127 is added. A shift of 255
      // already turns any channel black or white, and the limit keeps v + k from overflowing after
      // a saturated conversion.
      const int k = std::clamp(SaturatedInt(double(p0) * 255), -255, 255);
      if (k != 0) perChannel([k](int v) { return v + k; });
      break;
    }
    case kContrast:
      // Stretches around 128, which stays put: with p0 = 2 a channel of 100 becomes 72, and 200
      // becomes 272, clamped to 255. Below 1 the channels close in on 128.
      if (p0 != 1.0f) perChannel([p0](int v) { return SaturatedInt((v - 128) * double(p0) + 128); });
      break;
    default: break;
  }
}

PictureGreyLevels FindPictureGreyLevels(const std::vector<PictureEditStep>& steps, const EinkOutputSetting& eink) {
  PictureGreyLevels levels;
  const int documentMode = eink.enabled ? (eink.type == 0 ? 1 : eink.type) : 0;
  levels.mode = documentMode;
  for (const PictureEditStep& step : steps) {
    // The first e-ink step decides, since the loop stops after it; later ones are ignored. Without
    // one, the document's mode applies with default contrast and no inversion.
    if (step.kind != kEinkSettings) continue;
    switch (SaturatedInt(step.SlotFloat(0))) {
      // The picture's own choice wins over the document: 1 switches the reduction off, 2 asks for
      // sixteen levels, 3 and 4 both for three. Other values follow the document.
      case 1: levels.mode = 0; break;
      case 2: levels.mode = 1; break;
      case 3:
      case 4: levels.mode = 3; break;
      default: levels.mode = documentMode; break;
    }
    const int contrast = SaturatedInt(step.SlotFloat(1));
    // A value outside the range falls back to 50 instead of the nearest limit: 120 gives 50, not
    // 100.
    levels.contrast = contrast >= 0 && contrast <= 100 ? contrast : 50;
    levels.invert = step.SlotFloat(2) != 0;
    break;
  }
  return levels;
}

// Takes each pixel's grey once, stretches the greys to the full range by their histogram, then
// maps them through a 256-entry table built for the mode. Alpha is kept.
void ApplyPictureGreyLevels(platform::RasterImage& image, const PictureGreyLevels& levels) {
  if (levels.mode != 1 && levels.mode != 3) return;
  if (image.width <= 0 || image.height <= 0) return;
  // The levels are the e-reader's own greys: measured on the picture's
  // true colours, written as plain values.
  platform::ConvertToSrgb(image);
  const size_t count = size_t(image.width) * image.height;
  std::vector<uint8_t> grey(count);
  std::array<uint64_t, 256> histogram{};
  for (size_t i = 0; i < count; ++i) {
    grey[i] = ClampByte(GreyOf(&image.pixels[i * 4]));
    ++histogram[grey[i]];
  }
  // Level stretch: 0.5 % of the pixels at each end may clip.
  const uint64_t t = uint64_t(0.005 * double(count));
  int low = 0, high = 255;
  uint64_t sum = 0;
  for (int v = 0; v < 256; ++v) {
    sum += histogram[v];
    if (sum > t) {
      low = v;
      break;
    }
  }
  sum = 0;
  for (int v = 255; v >= 0; --v) {
    sum += histogram[v];
    if (sum > t) {
      high = v;
      break;
    }
  }
  // A picture of one grey would divide by zero here, and one that already spans 0 to 255 would not
  // change.
  if (low < high && !(low == 0 && high == 255)) {
    // With low 50 and high 200, a grey of 125 becomes (75 * 255 + 75) / 150 = 128. Greys outside
    // the limits land below 0 or above 255 and are clamped.
    for (uint8_t& g : grey) g = ClampByte(((int(g) - low) * 255 + (high - low) / 2) / (high - low));
  }
  const int contrast = std::clamp(levels.contrast, 0, 100);
  std::array<uint8_t, 256> map{};
  if (levels.mode == 1) {
    // Runs from -1 to 1, with contrast 50 as the neutral 0 that skips the curve.
    const double e = (contrast - 50) / 50.0;
    for (int g = 0; g < 256; ++g) {
      int shaped = g;
      if (e != 0) {
        const double f = g / 255.0;
        // s is the smoothstep S-curve, and e moves f towards it or away from it. A grey of 64
        // becomes 40 at contrast 100 and 88 at contrast 0, so higher contrast spreads the middle
        // tones.
        const double s = (3 - 2 * f) * f * f;
        const double f2 = f + (s - f) * e;
        shaped = f2 < 0 ? 0 : std::clamp(int(std::min(f2, 1.0) * 255 + 0.5), 0, 255);
      }
      // Rounds to one of the levels 0 to 15; level q is written back as 17 * q. A grey of 128
      // gives level 8 and is written as 136, or as 119 (level 7) when inverted.
      int q = (shaped * 15 + 127) / 255;
      if (levels.invert) q = 15 - q;
      map[g] = uint8_t((q * 255 + 7) / 15);
    }
  } else {
    // A higher contrast widens the middle band: at 50, k is 28, so greys below 42 turn black,
    // those above 214 white and the rest 128. Inverting swaps black and white and leaves 128.
    const int k = contrast * 56 / 100;
    for (int g = 0; g < 256; ++g) {
      int v = g < 70 - k ? 0 : g > 186 + k ? 255 : 128;
      if (levels.invert && v != 128) v = 255 - v;
      map[g] = uint8_t(v);
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const uint8_t v = map[grey[i]];
    image.pixels[i * 4] = image.pixels[i * 4 + 1] = image.pixels[i * 4 + 2] = v;
  }
}

std::optional<Document> PictureDrawing(const BlockPicture& picture) {
  const model::SharedAnnotationScene& scene = picture.annotations;
  if (!scene || scene->rawBytes.empty() || scene->IsHeldBackRaw()) return std::nullopt;
  Document drawing;
  if (!DecodePann(scene->rawBytes.data(), scene->rawBytes.size(), drawing)) return std::nullopt;
  if (drawing.Count() <= 1) return std::nullopt;
  return drawing;
}

ComposedPicture ComposeDecodedPicture(platform::RasterImage decoded, double scale, const BlockPicture& picture,
                                      const PicturePool& pool) {
  ComposedPicture out;
  if (decoded.width <= 0 || decoded.height <= 0) return out;
  // Written as a negation so that NaN is caught too; such a scale is replaced by 1.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  // Runs before the drawing is painted, so the steps recolour the picture but not the drawing's
  // own colours.
  for (const PictureEditStep& step : picture.editSteps) {
    if (IsColourStep(step.kind)) ApplyPictureEditStep(decoded, step);
  }
  if (std::optional<Document> drawing = PictureDrawing(picture)) {
    DecodedPool decodedPool(pool);
    const BitmapLookup lookup = decodedPool.Lookup();
    // The drawing is scaled down to the decoded pixels, which already have that size. They
    // therefore get the identity as their own transform; without it they would be scaled a second
    // time.
    DrawingRender render = RenderDrawingToBitmap(&decoded, *drawing, decoded.width, decoded.height,
                                                 AffineMatrix2D::Scaling(scale, scale), lookup,
                                                 AffineMatrix2D{});
    if (!render.ok()) return out;
    decoded = std::move(render.image);
    out.skipped = std::move(render.skipped);
  }
  for (const PictureEditStep& step : picture.editSteps) {
    if (step.kind != PictureEditStep::kCrop) continue;
    PictureEditStep scaled = step;
    // At scale 0.5 a crop at x 100 with width 400 becomes x 50 with width 200. Several crops run
    // in turn, each counted from the corner the one before it left.
    for (int i = 0; i < 4; ++i) scaled.SetSlotFloat(i, float(double(step.SlotFloat(i)) * scale));
    ApplyPictureEditStep(decoded, scaled);
  }
  out.image = std::move(decoded);
  return out;
}

ComposedPicture ComposePictureBitmap(const std::vector<uint8_t>& pictureBytes, const BlockPicture& picture,
                                     const PicturePool& pool) {
  if (pictureBytes.empty()) return {};
  platform::DecodeResult decoded = platform::DecodeImageToFit(pictureBytes);
  if (!decoded.ok()) return {};
  return ComposeDecodedPicture(std::move(decoded.image), decoded.scale, picture, pool);
}

ComposedPicture ComposePrintedPicture(const std::vector<uint8_t>& pictureBytes, const BlockPicture& picture,
                                      const PicturePool& pool, const EinkOutputSetting& eink) {
  ComposedPicture composed = ComposePictureBitmap(pictureBytes, picture, pool);
  if (composed.ok()) ApplyPictureGreyLevels(composed.image, FindPictureGreyLevels(picture.editSteps, eink));
  return composed;
}

std::vector<uint8_t> RenderPictureToPng(const std::vector<uint8_t>& pictureBytes, const BlockPicture& picture,
                                        const PicturePool& pool, const EinkOutputSetting& eink) {
  const ComposedPicture composed = ComposePrintedPicture(pictureBytes, picture, pool, eink);
  if (!composed.ok()) return {};
  platform::EncodeResult png = platform::EncodePng(composed.image);
  if (!png.ok()) return {};
  return std::move(png.bytes);
}

platform::RasterImage RenderPictureForPrint(const std::vector<uint8_t>& pictureBytes, const BlockPicture& picture,
                                            const PicturePool& pool, const EinkOutputSetting& eink,
                                            const RasterUpscaler& upscaler, UpscaleReport* report) {
  if (pictureBytes.empty()) return {};
  platform::DecodeResult decoded = platform::DecodeImage(pictureBytes);
  if (!decoded.ok()) return {};
  platform::RasterImage image = std::move(decoded.image);
  for (const PictureEditStep& step : picture.editSteps) {
    if (IsColourStep(step.kind)) ApplyPictureEditStep(image, step);
  }
  // Taken before enlarging, because the crop loop works in single-size pixels.
  const int width = image.width, height = image.height;
  // Without a drawing an empty Document stands in, as the enlarging still has to run on the
  // picture itself.
  Document drawing = PictureDrawing(picture).value_or(Document{});
  DecodedPool decodedPool(pool);
  DrawingRender render = RenderPictureEnlarged(image, PicturePaintKey(picture.pictureId, picture.editSteps), drawing,
                                               decodedPool.Lookup(), upscaler, report);
  if (!render.ok()) return {};
  platform::RasterImage out = std::move(render.image);
  int w = width, h = height;
  for (const PictureEditStep& step : picture.editSteps) {
    if (step.kind != PictureEditStep::kCrop) continue;
    // Clamped and truncated at single size, then doubled, so the cut matches the unenlarged one:
    // an x of 10.5 gives 10 and cuts at 20, where doubling first would cut at 21.
    const CropRect r = CropRectFor(step, w, h);
    out = CropImagePixels(out, {2 * r.x, 2 * r.y, 2 * r.w, 2 * r.h});
    w = r.w, h = r.h;
  }
  ApplyPictureGreyLevels(out, FindPictureGreyLevels(picture.editSteps, eink));
  return out;
}

// Folds the picture id and the colour steps, in their order, into an FNV-1a hash, feeding the
// lowest byte first so the key does not depend on the machine's byte order.
uint64_t PicturePaintKey(uint32_t pictureId, const std::vector<PictureEditStep>& steps) {
  uint64_t h = 0xcbf29ce484222325ULL;
  const auto fold = [&h](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= 0x100000001b3ULL;
    }
  };
  fold(pictureId, 8);
  bool any = false;
  for (const PictureEditStep& step : steps) {
    // Crops and e-ink settings act after the enlarging, so changing them must leave the key as it
    // is; otherwise the upscaler would see a new picture with the same pixels.
    if (step.kind == 0 || step.kind == PictureEditStep::kCrop || step.kind == kEinkSettings) continue;
    any = true;
    fold(step.kind, 4);
    for (uint32_t slot : step.slots) fold(slot, 4);
  }
  // An unchanged picture keeps its plain id, the same key RenderPictureEnlarged passes for that
  // picture as an image object. The top bit keeps recoloured pictures apart from ids, which have
  // only 32 bits.
  return any ? h | 0x8000000000000000ULL : pictureId;
}

}  // namespace pathlib
