/*
 * Checks how a picture and the drawing on it are enlarged to twice their size for print. The
 * caller may pass an upscaler, which is asked with a key that identifies the picture; when it
 * fails, bicubic enlargement takes over and the key is noted in an UpscaleReport. Fake upscalers
 * record their calls or return a known colour, so the tests can tell whose pixels were used. The
 * last test runs the real upscaler and reads its table from the source tree, so that file must be
 * present.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "drawing/PannFormat.h"
#include "drawing/PictureCompositing.h"
#include "drawing/PictureEnlarging.h"
#include "upscale/NpxUpscaler.h"
#include "upscale/Upscale2x.h"

using namespace pathlib;
using platform::RasterImage;

namespace {

// A picture whose every pixel differs from its neighbours.
RasterImage Pattern(int w, int h) {
  RasterImage image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &image.pixels[(size_t(y) * w + x) * 4];
      // Values above 255 wrap in the cast: at x = 7, y = 0 red is 259 and is stored as 3.
      p[0] = uint8_t(x * 37 + y * 11), p[1] = uint8_t(y * 53 + x * 5), p[2] = uint8_t((x ^ y) * 29), p[3] = 255;
    }
  }
  return image;
}

// Serves both as a one-colour input and as the output of a fake upscaler that is easy to
// recognise.
RasterImage Filled(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  RasterImage image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = r, image.pixels[i + 1] = g, image.pixels[i + 2] = b, image.pixels[i + 3] = 255;
  }
  return image;
}

// The pointer leads into the image's own buffer, so it is valid only while that image lives, and x
// and y must lie inside it.
const uint8_t* Pixel(const RasterImage& image, int x, int y) {
  return &image.pixels[(size_t(y) * image.width + x) * 4];
}

// PNG is lossless, so pixel comparisons after the round trip can be exact.
std::vector<uint8_t> Png(const RasterImage& image) { return platform::EncodePng(image).bytes; }

// A block showing picture 1 with a brightness step and a drawing that
// places pool picture 9 twice.
BlockPicture BlockWithTwoFloatingPictures() {
  Document d;
  for (double x : {0.0, 6.0}) {
    ImageObject image;
    image.pictureKey = 9;
    image.pixelWidth = image.pixelHeight = 2;
    image.transform = AffineMatrix2D::Translation(x, 0);
    d.AddImage(0, image);
  }
  BlockPicture picture;
  picture.pictureId = 1;
  PictureEditStep brighter;
  brighter.kind = 3;
  brighter.SetSlotFloat(0, 0.1f);
  picture.editSteps = {brighter};
  auto scene = std::make_shared<model::ImageAnnotationScene>();
  // The scene gets nothing but encoded bytes, so the renderer has to decode them to find the two
  // floating pictures.
  scene->rawBytes = EncodePann(d);
  picture.annotations = scene;
  return picture;
}

}  // namespace

TEST(PictureEnlarging, PrintAsksTheUpscalerByPaintKeyAndEachFloatingPictureOnce) {
  const BlockPicture picture = BlockWithTwoFloatingPictures();
  PicturePool pool;
  pool[9].bytes = Png(Pattern(3, 3));
  std::vector<uint64_t> asked;
  const RasterUpscaler magenta = [&](const RasterImage& in, int factor, uint64_t key) -> std::optional<RasterImage> {
    asked.push_back(key);
    return Filled(in.width * factor, in.height * factor, 255, 0, 255);
  };
  UpscaleReport report;
  const RasterImage print = RenderPictureForPrint(Png(Pattern(10, 8)), picture, pool, {}, magenta, &report);
  ASSERT_EQ(print.width, 20);
  ASSERT_EQ(print.height, 16);
  // The block's picture comes first, under a key made from its id and edit steps, so an edited
  // picture is told apart from the plain one. Key 9 appears once although it is placed twice.
  EXPECT_EQ(asked, (std::vector<uint64_t>{PicturePaintKey(1, picture.editSteps), 9}));
  EXPECT_TRUE(report.fallbackKeys.empty());
  EXPECT_FALSE(report.uniformPicture);
  // Positions are doubled in print: the floating pictures cover x from 0 to 4 and from 12 to 16,
  // so (1, 1) and (13, 2) hit them and (10, 12) hits the picture behind.
  for (auto [x, y] : {std::pair{1, 1}, {13, 2}, {10, 12}}) {  // both floating pictures and the picture itself
    EXPECT_EQ(Pixel(print, x, y)[0], 255);
    EXPECT_EQ(Pixel(print, x, y)[1], 0);
  }
}

TEST(PictureEnlarging, FailingUpscalerFallsBackToBicubicAndIsReported) {
  const RasterImage picture = Pattern(6, 5);
  // Three ways to fail: no result, a result that was not enlarged, and an exception, which must
  // not reach the caller.
  const std::vector<RasterUpscaler> failing = {
      [](const RasterImage&, int, uint64_t) -> std::optional<RasterImage> { return std::nullopt; },
      [](const RasterImage& in, int, uint64_t) -> std::optional<RasterImage> { return Filled(in.width, in.height, 1, 2, 3); },
      [](const RasterImage&, int, uint64_t) -> std::optional<RasterImage> { throw std::runtime_error("broken table"); },
  };
  const RasterImage bicubic = EnlargeBitmapBicubic(picture, 2);
  ASSERT_EQ(bicubic.width, 12);
  for (const RasterUpscaler& upscaler : failing) {
    UpscaleReport report;
    const RasterImage out = EnlargeBitmap(picture, 2, 77, upscaler, &report);
    EXPECT_EQ(out.pixels, bicubic.pixels);
    EXPECT_EQ(report.fallbackKeys, std::vector<uint64_t>{77});
  }
  // Without an upscaler the bicubic enlargement is the plan, not a fallback.
  UpscaleReport report;
  EXPECT_EQ(EnlargeBitmap(picture, 2, 77, {}, &report).pixels, bicubic.pixels);
  EXPECT_TRUE(report.fallbackKeys.empty());
  // A factor of 0 gives an empty picture.
  EXPECT_EQ(EnlargeBitmapBicubic(picture, 0).width, 0);
}

TEST(PictureEnlarging, OneColourPictureIsFilledWithoutTheUpscaler) {
  Document drawing;
  int calls = 0;
  const RasterUpscaler counting = [&](const RasterImage&, int, uint64_t) -> std::optional<RasterImage> {
    ++calls;
    return std::nullopt;
  };
  UpscaleReport report;
  // One colour is simply filled at the new size, 7 by 3 becoming 14 by 6. The report says so, and
  // the upscaler's count stays 0.
  const DrawingRender r = RenderPictureEnlarged(Filled(7, 3, 10, 20, 30), 1, drawing, {}, counting, &report);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.image.width, 14);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(report.uniformPicture);
  EXPECT_EQ(Pixel(r.image, 13, 5)[2], 30);
  EXPECT_FALSE(UniformBitmapColor(Pattern(2, 1)).has_value());
}

TEST(PictureEnlarging, ProjectUpscalerEnlargesThePrintVersion) {
  const upscale::NpxdTable table =
      upscale::ParseNpxdTable(QUILLFERN_SOURCE_DIR "/resources/upscale/zerevov-2x-base-v1.npxd");
  upscale::NpxUpscaler npx(table);
  const RasterImage picture = Pattern(24, 16);
  BlockPicture block;
  // The block has no edit steps and no drawing, so the print must match the upscaler's direct
  // output byte for byte.
  block.pictureId = 4;
  UpscaleReport report;
  const RasterImage print =
      RenderPictureForPrint(Png(picture), block, {}, {}, upscale::StraightRgbaUpscaler(npx), &report);
  EXPECT_EQ(npx.Computed(), 1);
  EXPECT_TRUE(report.fallbackKeys.empty());
  const RasterImage direct = upscale::UpscaleRgba2x(picture, table, {});
  ASSERT_EQ(print.width, direct.width);
  EXPECT_EQ(print.pixels, direct.pixels);
  // A bicubic fallback would have the same size, so this makes sure the result really differs from
  // it.
  EXPECT_NE(print.pixels, EnlargeBitmapBicubic(picture, 2).pixels);
}
