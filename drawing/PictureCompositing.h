// A picture block's pixels: its pool picture with the block's colour
// steps, its drawing and its crops, reduced to e-ink grey levels when the
// book or the picture asks for it; as a picture, as PNG bytes, and as the
// thumbnail the block caches. Keeps no state: safe on any thread as long
// as each call has its own inputs.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "drawing/Document.h"
#include "drawing/PictureEnlarging.h"
#include "model/BookData.h"
#include "platform/ImageCodec.h"

namespace pathlib {

// The document-wide e-ink switch (type 1 sixteen levels, 3 three levels;
// 0 counts as 1).
struct EinkOutputSetting {
  bool enabled = false;
  int type = 1;
};

struct PictureGreyLevels {
  int mode = 0;  // 0 none, 1 sixteen grey levels, 3 three (black, 128, white)
  int contrast = 50;
  bool invert = false;
};

// The float-to-integer conversion of picture data: NaN gives 0, values out
// of range saturate.
int SaturatedInt(double v);

// One step on `image` in place: crop (1; its corner clamped into the picture
// and its size to what is left there, but at least one pixel), desaturate
// (2), brightness (3), contrast (4); other kinds change nothing.
void ApplyPictureEditStep(platform::RasterImage& image, const PictureEditStep& step);
// The integer rectangle a crop step cuts from a w × h picture.
struct CropRect {
  int x = 0, y = 0, w = 0, h = 0;
};
CropRect CropRectFor(const PictureEditStep& step, int width, int height);
platform::RasterImage CropImagePixels(const platform::RasterImage& image, const CropRect& r);

PictureGreyLevels FindPictureGreyLevels(const std::vector<PictureEditStep>& steps, const EinkOutputSetting& eink);
// A picture in a colour profile's colours is converted to sRGB before it is
// reduced: the levels are plain grey values.
void ApplyPictureGreyLevels(platform::RasterImage& image, const PictureGreyLevels& levels);

struct ComposedPicture {
  platform::RasterImage image;        // empty on failure
  std::vector<uint32_t> skipped;      // drawing objects that could not be drawn
  bool ok() const { return image.width > 0; }
};

// The drawing a block's scene holds; nothing for no scene, a scene from a
// newer format, damaged bytes, or a drawing of the root alone.
std::optional<Document> PictureDrawing(const BlockPicture& picture);

// Colour steps, then the drawing (in the uncropped picture's pixels), then
// the crops. `pictureBytes` is the encoded pool picture; the drawing's image
// objects come from `pool`. A picture over the codecs' pixel cap is
// composed reduced to fit it. The result keeps the picture's colour
// profile, unless a drawing was drawn over it: the drawing's colours are
// sRGB, and the picture is converted to sRGB under it.
ComposedPicture ComposePictureBitmap(const std::vector<uint8_t>& pictureBytes, const BlockPicture& picture,
                                     const PicturePool& pool);
// The same over an already decoded picture at `scale` of the pool
// picture's size (crop rectangles and the drawing are scaled with it).
ComposedPicture ComposeDecodedPicture(platform::RasterImage decoded, double scale, const BlockPicture& picture,
                                      const PicturePool& pool);

// The composed picture with its grey levels: the block's picture as the
// book prints and exports it, at the pool picture's own scale.
ComposedPicture ComposePrintedPicture(const std::vector<uint8_t>& pictureBytes, const BlockPicture& picture,
                                      const PicturePool& pool, const EinkOutputSetting& eink);

// The composed picture with its grey levels, as PNG; empty on failure.
std::vector<uint8_t> RenderPictureToPng(const std::vector<uint8_t>& pictureBytes, const BlockPicture& picture,
                                        const PicturePool& pool, const EinkOutputSetting& eink);

// The composed picture at twice its size for print: the colour steps, then
// the picture enlarged (filled when it is one flat colour, else by
// `upscaler` under the picture's paint key, bicubically when there is none
// or it fails) with the drawing drawn at the doubled size, then the crops
// doubled, then the grey levels, in sRGB. Empty when the picture does not
// decode or the doubled size is above kMaxRenderPixels (64,000,000 pixels,
// so pictures of up to 16,000,000). `report` (may be null) learns of
// fallbacks.
platform::RasterImage RenderPictureForPrint(const std::vector<uint8_t>& pictureBytes, const BlockPicture& picture,
                                            const PicturePool& pool, const EinkOutputSetting& eink,
                                            const RasterUpscaler& upscaler = {}, UpscaleReport* report = nullptr);

// A 64-bit key equal for equal pixels after the colour steps.
uint64_t PicturePaintKey(uint32_t pictureId, const std::vector<PictureEditStep>& steps);

}  // namespace pathlib
