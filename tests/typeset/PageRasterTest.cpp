// Tests of the page raster and of drop-cap plates.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "TestFontSet.h"
#include "TestFonts.h"
#include "typeset/dropcaps/DropCapPlates.h"
#include "typeset/preview/PageRaster.h"
#include "tests/support/TempFolder.h"

namespace typeset {
namespace {

namespace fs = std::filesystem;

// 432 by 648 pt. At scale 1 a pixel is a point, so the tests below can turn page positions into
// pixels directly. Page heights run up from the foot and pixel rows down from the top, hence the
// many 648 - y.
PageSetup SixByNine() { return PageSetup{432, 648, 0, 54, 36, 54, 54, 11, 1.35}; }

// The colour of the pixel at (x, y) of an image.
std::array<uint8_t, 3> Pixel(const PageImage& image, int x, int y) {
  // Rows are packed without padding, three bytes to a pixel. In a 432-pixel-wide image, (200, 348)
  // starts at byte (348 * 432 + 200) * 3 = 451608. The caller must keep x and y inside the image.
  const size_t at = (size_t(y) * image.width + x) * 3;
  return {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

TEST(PageRaster, RefusesBadInputWithItsReason) {
  BookPdfWriter writer(test::SerifFontSet(), SixByNine(), false);
  auto raster = PageRaster::Create();
  PageImage image;
  // An odd width set beforehand shows whether a refused render has touched the image.
  image.width = 7;
  std::string error;
  EXPECT_FALSE(raster->RenderPage(writer, 0, 1, image, &error));
  EXPECT_EQ(error, "writer not finished: call Finish() first");
  // Finishing a writer that has no pages gets past the first refusal, and page 0 is then the
  // reason for the next.
  writer.Finish();
  EXPECT_FALSE(raster->RenderPage(writer, 0, 1, image, &error));
  EXPECT_EQ(error, "the page does not exist");
  EXPECT_EQ(image.width, 7) << "the image is left alone";

  BookPdfWriter one(test::SerifFontSet(), SixByNine(), false);
  one.NewPage();
  one.Finish();
  // NaN compares false with every number, so a plain test for scale <= 0 would let it through.
  for (double scale : {0.0, -1.0, std::nan("")}) {
    EXPECT_FALSE(raster->RenderPage(one, 0, scale, image, &error));
    EXPECT_EQ(error, "the scale must be positive");
  }
  EXPECT_FALSE(raster->RenderPage(one, 1, 1, image, &error));
  EXPECT_EQ(error, "the page does not exist");
  // This would be a bitmap of 432000 by 648000 pixels, so the size has to be refused before memory
  // is asked for.
  EXPECT_FALSE(raster->RenderPage(one, 0, 1000, image, &error));
  EXPECT_EQ(error, "the page bitmap size is not usable");
  ASSERT_TRUE(raster->RenderPage(one, 0, 1.5, image, &error));
  // 432 * 1.5 = 648 and 648 * 1.5 = 972, and three bytes for each pixel make 1,889,568.
  EXPECT_EQ(image.width, 648);
  EXPECT_EQ(image.height, 972);
  EXPECT_EQ(image.rgb.size(), 1'889'568u);
  EXPECT_EQ(Pixel(image, 300, 500), (std::array<uint8_t, 3>{255, 255, 255}));
}

TEST(PageRaster, DrawsTextRulesAndPlaceholderPictures) {
  BookPdfWriter writer(test::SerifFontSet(), SixByNine(), false);
  writer.NewPage();
  RunStyle style;
  style.size = 40;
  writer.AddLine("HHHH", style, 0, 0, false);
  writer.AddRuleOp(0, 54, 300, 378, 300, 4);
  // A single zero byte is no picture that can be decoded, so the raster draws a grey box in its
  // place.
  writer.PlacePicture(std::string(1, '\0'), 100, 50, 100, 50);
  writer.Finish();
  auto raster = PageRaster::Create();
  PageImage image;
  ASSERT_TRUE(raster->RenderPage(writer, 0, 1, image));
  // Dark ink in the first line, a black rule at y = 300 pt, a grey box for the placeholder.
  int dark = 0;
  for (int y = 10; y < 60; ++y)
    for (int x = 54; x < 300; ++x) dark += Pixel(image, x, y)[0] < 80;
  EXPECT_GT(dark, 500) << writer.textSpans.size() << " " << (writer.textSpans.empty() ? 0.0 : writer.textSpans[0].x) << " " << (writer.textSpans.empty() ? 0.0 : writer.textSpans[0].baselineY);
  // The rule is 4 pt thick around y = 300, so it covers rows 346 to 350 and row 348 lies well
  // inside it, away from softened edges.
  EXPECT_EQ(Pixel(image, 200, 648 - 300)[0], 0);
  const PicturePlacement& placed = writer.picturePlacements.at(0);
  // The middle row of the box, found from the recorded placement, so the check does not depend on
  // where the line above left the cursor.
  const int boxY = int(648 - placed.bottomY - placed.height / 2);
  EXPECT_EQ(Pixel(image, 216, boxY), (std::array<uint8_t, 3>{0xE0, 0xE0, 0xE0}));

  // A face without font-file bytes is skipped; the rest of the page is drawn.
  writer.fonts.push_back(FontResource{});
  // The writer holds only a pointer to this face and is destroyed after any local declared here.
  // Static storage keeps the pointer valid until then.
  static const EmptyFace empty;
  writer.fonts.back().face = &empty;
  TextRunOp run;
  run.baselineY = 200;
  // The font index is that of the resource just added, so this run is the one that meets the face
  // without bytes.
  run.glyphs.push_back(PlacedGlyph{36, -1, uint32_t(writer.fonts.size() - 1), 20, 100});
  writer.pages[0].ops.push_back(run);
  ASSERT_TRUE(raster->RenderPage(writer, 0, 1, image));
  EXPECT_EQ(Pixel(image, 200, 648 - 300)[0], 0);
}

TEST(PageRaster, KeepsFacesAndPicturesOfTheLastSeventeenRenders) {
  BookPdfWriter text(test::SerifFontSet(), SixByNine(), false);
  text.NewPage();
  RunStyle style;
  style.size = 11;
  text.AddLine("Words", style, 0, 0, false);
  text.Finish();
  BookPdfWriter blank(test::SerifFontSet(), SixByNine(), false);
  blank.NewPage();
  blank.Finish();
  auto raster = PageRaster::Create();
  PageImage image;
  ASSERT_TRUE(raster->RenderPage(text, 0, 0.5, image));
  EXPECT_EQ(raster->FaceCount(), 1u);
  // The text render and these 16 make 17, so the face is still held although blank pages do not
  // use it. The next blank render pushes the text render out of that span and the face goes with
  // it. Rendering the text again then loads it anew.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(raster->RenderPage(blank, 0, 0.5, image));
  EXPECT_EQ(raster->FaceCount(), 1u);
  ASSERT_TRUE(raster->RenderPage(blank, 0, 0.5, image));
  EXPECT_EQ(raster->FaceCount(), 0u);
  ASSERT_TRUE(raster->RenderPage(text, 0, 0.5, image));
  EXPECT_EQ(raster->FaceCount(), 1u);
}

// Glyphs land where they are placed to a quarter of a pixel, also under a
// context moved by a part of a pixel (Cairo alone moves every glyph to the
// nearest whole pixel); each glyph image is made once per quarter.
TEST(PageRaster, ShowGlyphsPlacesGlyphsToAQuarterPixel) {
  const FontFace& face = *test::SerifFontSet()->slots[kBodyRegular];
  // A narrow upright letter, so the centre of its ink follows its horizontal position closely.
  const uint16_t stem = face.GlyphIndex(u'l');
  auto raster = PageRaster::Create();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 30);
  cairo_t* cr = cairo_create(surface);
  // The centre of the ink along the row, weighted by coverage.
  const auto inkCentre = [&] {
    // Cairo may hold back drawing, so the surface must be flushed before its bytes are read
    // directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    double sum = 0, moment = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        // Black on white leaves the colour channels equal, so the lowest byte is enough: 255 means
        // no ink and 0 full ink. Rows are found by the stride, since Cairo may pad them.
        const double cover = (255 - (data[y * cairo_image_surface_get_stride(surface) + x * 4] & 0xFF)) / 255.0;
        sum += cover;
        moment += cover * (x + 0.5);
      }
    // If nothing was drawn this is 0 / 0, a NaN, which fails the comparisons below instead of
    // passing them.
    return moment / sum;
  };
  // 0.375 lies halfway between two quarters. Positions are compared with the first one drawn in
  // the same context, so the rounding shifts them all alike and drops out.
  for (const double moved : {0.0, 0.375}) {
    SCOPED_TRACE(testing::Message() << "context moved by " << moved);
    double first = 0;
    for (int quarters = 0; quarters <= 8; ++quarters) {
      // Without the reset, the shifts of earlier rounds would add up.
      cairo_identity_matrix(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      cairo_translate(cr, moved, 0);
      cairo_set_source_rgb(cr, 0, 0, 0);
      const PageRaster::Glyph glyph{stem, 15 + quarters * 0.25, 20};
      raster->ShowGlyphs(cr, face, 13, {&glyph, 1});
      if (quarters == 0) first = inkCentre();
      else EXPECT_NEAR(inkCentre() - first, quarters * 0.25, 0.05) << quarters << " quarters";
    }
  }
  // Both contexts draw nine positions, 18 glyphs in all, but only the fraction of a pixel matters:
  // 0, 4 and 8 quarters share one image.
  EXPECT_EQ(raster->GlyphImageCount(), 4u);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST(PageRaster, WritePageImage) {
  const testing_support::TempFolder scratch("quillfern-page-raster");
  const fs::path folder = scratch.Path();
  PageImage image{2, 1, {255, 0, 0, 0, 0, 255}};
  EXPECT_TRUE(WritePageImage(image, folder / "two.png"));
  // The PNG signature alone takes 8 bytes, so a larger file holds more than that.
  EXPECT_GT(fs::file_size(folder / "two.png"), 8u);
  // Five bytes remain where 2 * 1 * 3 = 6 are needed. The mismatch must be found before the file
  // is created, or an unusable one would stay behind.
  image.rgb.pop_back();
  fs::remove(folder / "bad.png");
  EXPECT_FALSE(WritePageImage(image, folder / "bad.png"));
  EXPECT_FALSE(fs::exists(folder / "bad.png"));
}

// ---- drop-cap plates

class DropCapPlates : public testing::Test {
 protected:
  void SetUp() override {
    SetDropCapLetterFontFile(test::InstalledFonts() / "LiberationSerif-Regular.ttf");
    SetDropCapDecorationFolder(QUILLFERN_DROPCAP_DECORATIONS);
  }
  // The letter font and the decoration folder are settings outside any cache, so they are cleared
  // here to keep one test from changing the next.
  void TearDown() override {
    SetDropCapLetterFontFile({});
    SetDropCapDecorationFolder({});
  }
};

TEST_F(DropCapPlates, LetterMetricsAndDecorationIndex) {
  EXPECT_EQ(DropCapDecorationIndex(u'A'), 0);
  EXPECT_EQ(DropCapDecorationIndex(u'M'), 2);
  EXPECT_EQ(DropCapDecorationIndex(u'T'), 3);
  // A blank has no ink to measure and gives 0, the same answer as a font file that cannot be read.
  EXPECT_EQ(MeasureDropCapLetter(u' '), 0);
  const int32_t metricI = MeasureDropCapLetter(u'I');
  const int32_t metricW = MeasureDropCapLetter(u'W');
  EXPECT_GT(metricI, 66);
  EXPECT_GT(metricW, metricI);
  DropCapCache cache;
  EXPECT_EQ(cache.LetterMetric(u'W'), metricW);
  // With the font gone a fresh measurement gives 0, so the old value from the cache shows that it
  // did not measure again.
  SetDropCapLetterFontFile(test::FontFiles() / "no such font.ttf");
  EXPECT_EQ(MeasureDropCapLetter(u'W'), 0);
  EXPECT_EQ(cache.LetterMetric(u'W'), metricW) << "the table keeps what it measured";
  // Halves round away from zero on both sides: 15 / 2 = 7.5 gives 8, and -7.5 gives -8.
  EXPECT_EQ(MulDivRound(3, 5, 2), 8);
  EXPECT_EQ(MulDivRound(-3, 5, 2), -8);
}

TEST_F(DropCapPlates, PlatesAreComposedOnceAndKept) {
  DropCapImageCache cache;
  // The cache keeps ownership of this surface, so it is not destroyed here. Asking again with the
  // same values must return the same pointer, while another size makes another plate.
  cairo_surface_t* plate = RenderDropCapBitmap(cache, u'T', 3, 0x000000, 0xFFFFFF, 90, 120);
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(plate), 90);
  EXPECT_EQ(cairo_image_surface_get_height(plate), 120);
  EXPECT_EQ(RenderDropCapBitmap(cache, u'T', 3, 0x000000, 0xFFFFFF, 90, 120), plate);
  EXPECT_NE(RenderDropCapBitmap(cache, u'T', 3, 0x000000, 0xFFFFFF, 45, 60), plate);
  EXPECT_EQ(RenderDropCapBitmap(cache, u'T', 3, 0x000000, 0xFFFFFF, 0, 60), nullptr);
  EXPECT_EQ(cache.DecorationPicture(4), nullptr);

  // Paper black, ink white: the frame is paper, the letter shows white ink.
  const platform::RasterImage pixels = PlatePixels(RenderDropCapBitmap(cache, u'I', 0, 0x000000, 0xFFFFFF, 256, 256));
  ASSERT_EQ(pixels.width, 256);
  EXPECT_EQ(pixels.pixels[0], 0);
  int white = 0;
  // Four bytes make a pixel, so this step reads one channel of each pixel.
  for (size_t i = 0; i < pixels.pixels.size(); i += 4) white += pixels.pixels[i] > 240;
  EXPECT_GT(white, 1000);
  // A plate too narrow for a letter still has its decoration and frame.
  cairo_surface_t* narrow = cache.ComposePlate(u'W', 1, 0x000000, 0xFFFFFF, 60, 256);
  ASSERT_NE(narrow, nullptr);
  cairo_surface_destroy(narrow);

  // Without decoration pictures there are no plates, and the file is not tried again.
  SetDropCapDecorationFolder(test::FontFiles());
  // A fresh cache is needed, since the first one already holds decoration pictures and would not
  // notice the changed folder.
  DropCapImageCache bare;
  EXPECT_EQ(RenderDropCapBitmap(bare, u'T', 3, 0, 0xFFFFFF, 90, 120), nullptr);
  SetDropCapDecorationFolder(QUILLFERN_DROPCAP_DECORATIONS);
  // The folder is right again, yet this cache remembers its failure. Only a new cache would look
  // for the pictures again.
  EXPECT_EQ(RenderDropCapBitmap(bare, u'T', 3, 0, 0xFFFFFF, 90, 120), nullptr);
}

}  // namespace
}  // namespace typeset
