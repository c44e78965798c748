// SVG pictures drawn by librsvg: the stated size, the pixel cap, the view box
// when no size is stated, and damaged documents refused with a message.
#include "platform/SvgRaster.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/SvgDrawing.h"
#include "tests/support/HostilePictures.h"

namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const uint8_t* Pixel(const platform::RasterImage& image, int x, int y) {
  return &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
}

TEST(SvgRaster, DrawsAtTheStatedSizeOnATransparentGround) {
  const std::string svg =
      "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"80\" "
      "viewBox=\"0 0 200 80\"><rect x=\"100\" y=\"0\" width=\"100\" height=\"80\" fill=\"#0000ff\"/></svg>";
  ASSERT_TRUE(platform::LooksLikeSvg(Bytes(svg)));
  const auto result = platform::RasterizeSvg(Bytes(svg));
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.image.width, 200);
  EXPECT_EQ(result.image.height, 80);
  EXPECT_EQ(Pixel(result.image, 10, 40)[3], 0);  // outside the rectangle
  const uint8_t* blue = Pixel(result.image, 150, 40);
  EXPECT_EQ(std::vector<int>(blue, blue + 4), (std::vector<int>{0, 0, 255, 255}));
}

TEST(SvgRaster, CapsThePixelsAndFallsBackToTheViewBox) {
  const std::string large = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40000\" height=\"20000\"/>";
  const auto capped = platform::RasterizeSvg(Bytes(large), 2'000'000);
  ASSERT_TRUE(capped.ok()) << capped.error;
  EXPECT_EQ(capped.image.width, 2000);
  EXPECT_EQ(capped.image.height, 1000);
  // Rounded to whole pixels, 300 x 10049 scaled by sqrt(1,000,000 / 3,014,700)
  // would be 173 x 5788 = 1,001,324 pixels, past the limit: the long side
  // gives way to 1,000,000 / 173 = 5780.
  const std::string tall = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 300 10049\"/>";
  const auto trimmed = platform::RasterizeSvg(Bytes(tall), 1'000'000);
  ASSERT_TRUE(trimmed.ok()) << trimmed.error;
  EXPECT_EQ(trimmed.image.width, 173);
  EXPECT_EQ(trimmed.image.height, 5780);
  const std::string boxOnly = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 30 20\"/>";
  const auto boxed = platform::RasterizeSvg(Bytes(boxOnly));
  ASSERT_TRUE(boxed.ok()) << boxed.error;
  EXPECT_EQ(boxed.image.width, 30);
  EXPECT_EQ(boxed.image.height, 20);
}

// A stated size over the cap is refused as a raster picture's is, before
// anything is drawn; at the cap it is drawn, scaled down.
TEST(SvgRaster, StatedSizeOverTheCapIsRefused) {
  const std::string huge = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\"/>";
  const auto refused = platform::RasterizeSvg(Bytes(huge), 16'000'000, 100'000'000);
  EXPECT_EQ(refused.error, "picture too large: 100000 x 100000");
  EXPECT_TRUE(refused.image.pixels.empty());
  const std::string atCap = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10000\" height=\"10000\"/>";
  const auto drawn = platform::RasterizeSvg(Bytes(atCap), 10'000, 100'000'000);
  ASSERT_TRUE(drawn.ok()) << drawn.error;
  EXPECT_EQ(drawn.image.width, 100);
  EXPECT_EQ(platform::RasterizeSvg(Bytes(atCap), 10'000, 100'000'000 - 1).error, "picture too large: 10000 x 10000");
}

TEST(SvgRaster, DamagedOrSizelessDocumentsAreRefused) {
  for (const std::string& svg : {std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\""),
                                std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), std::string("")}) {
    SCOPED_TRACE(svg);
    const auto result = platform::RasterizeSvg(Bytes(svg));
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.image.pixels.empty());
  }
  EXPECT_FALSE(platform::LooksLikeSvg(Bytes("\x89PNG\r\n")));
}

// Drawn in the child process, a document gives the picture or the refusal
// it gives here; one that draws for longer than its budget is stopped, and
// the next drawing has a child again.
TEST(SvgRaster, DrawnInAChildProcessAsHereWithinItsTime) {
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\"><rect width=\"10\" "
                          "height=\"20\" fill=\"#ff8000\" fill-opacity=\"0.5\"/></svg>";
  platform::SvgDrawLimits limits;
  limits.processorMicroseconds = 5'000'000;
  platform::SvgDrawer drawer;
  const platform::SvgDrawing drawn = drawer.Draw(Bytes(svg), limits);
  ASSERT_TRUE(drawn.result.ok()) << drawn.result.error;
  const auto here = platform::RasterizeSvg(Bytes(svg));
  EXPECT_EQ(drawn.result.image.width, 30);
  EXPECT_EQ(drawn.result.image.pixels, here.image.pixels);
  const std::string huge = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\"/>";
  EXPECT_EQ(drawer.Draw(Bytes(huge), limits).result.error, "picture too large: 100000 x 100000");
  EXPECT_EQ(drawer.Draw(Bytes("<svg"), limits).result.error, platform::RasterizeSvg(Bytes("<svg")).error);

  limits.processorMicroseconds = 1'000'000;
  const platform::SvgDrawing stopped = drawer.Draw(Bytes(testsupport::SvgOfCrossingPath(20'000, 4000)), limits);
  EXPECT_TRUE(stopped.outOfTime);
  EXPECT_EQ(stopped.result.error, "the SVG picture took more than 1.0 s of processor time to draw");
  EXPECT_TRUE(stopped.result.image.pixels.empty());
  EXPECT_EQ(drawer.Draw(Bytes(svg), limits).result.image.pixels, here.image.pixels);
}

}  // namespace
