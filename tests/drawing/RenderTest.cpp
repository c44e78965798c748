/*
 * Renders tiny drawings and pictures whose right result can be worked out by hand and checks
 * single pixels, sizes and layout values against it. The helpers at the top build plain or ramp
 * pictures, edit steps and picture blocks with an encoded drawing; the pictures are then passed as
 * PNG bytes to the compositing functions or changed in place by the edit steps and grey levels.
 * Further cases cover text box layout, whose fixture creates the text services before each test,
 * and the wrapping and shrinking of labels. The tests build their own inputs and don't depend on
 * their order.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "drawing/DrawingTextServices.h"
#include "drawing/PannFormat.h"
#include "drawing/PictureCompositing.h"
#include "drawing/Render.h"
#include "tests/drawing/DrawingTestSupport.h"
#include "tests/support/ColourPictures.h"

using namespace pathlib;
using drawing_test::Polygon;
using platform::RasterImage;

namespace {

// Opaque throughout, so an alpha below 255 in a result can't stem from a source picture made here.
RasterImage Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  RasterImage image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = r, image.pixels[i + 1] = g, image.pixels[i + 2] = b, image.pixels[i + 3] = 255;
  }
  return image;
}

// A horizontal grey ramp 0..255 over 256 columns.
RasterImage Ramp(int h) {
  // Solid supplies the opaque alpha; the loop then overwrites the three colour bytes. Column x
  // holds grey x, so a single row contains each of the 256 values once.
  RasterImage image = Solid(256, h, 0, 0, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = &image.pixels[(size_t(y) * 256 + x) * 4];
      p[0] = p[1] = p[2] = uint8_t(x);
    }
  }
  return image;
}

// Points into the image's own buffer without a bounds check. The pointer is valid while the image
// lives and its pixels aren't replaced, so take it again after an edit step.
const uint8_t* Pixel(const RasterImage& image, int x, int y) {
  return &image.pixels[(size_t(y) * image.width + x) * 4];
}

// With the stroke off, pixels near the edge of a shape show its fill and no outline colour.
PathStyle FillOnly(Color c) {
  PathStyle style;
  style.fill = SolidPaint(c);
  style.filled = true;
  style.stroked = false;
  return style;
}

// The values go into the slots from 0 upwards, and slots that aren't listed keep the step's
// defaults. Step(8, {2}) thus sets the first slot and leaves the contrast and invert slots alone.
PictureEditStep Step(uint32_t kind, std::initializer_list<float> values) {
  PictureEditStep step;
  step.kind = kind;
  int i = 0;
  for (float v : values) step.SetSlotFloat(i++, v);
  return step;
}

// The drawing is stored encoded, so composing such a block also runs it through the PANN format.
// Changes made to the document afterwards don't reach the block.
BlockPicture WithDrawing(const Document& drawing, std::vector<PictureEditStep> steps = {}) {
  BlockPicture picture;
  picture.pictureId = 1;
  picture.editSteps = std::move(steps);
  auto scene = std::make_shared<model::ImageAnnotationScene>();
  scene->rawBytes = EncodePann(drawing);
  picture.annotations = scene;
  return picture;
}

std::vector<uint8_t> Png(const RasterImage& image) { return platform::EncodePng(image).bytes; }

}  // namespace

TEST(RenderDrawing, RendersUpToSixtyFourMillionPixelsAndRefusesMore) {
  Document d;
  d.AddPath(0, Polygon({{10, 10}, {100, 10}, {100, 100}}), FillOnly(MakeColor(255, 0, 0)));
  // 8000 x 8000 is exactly 64,000,000 pixels, the largest size accepted; 8001 x 8000 below is 8000
  // pixels more and is refused.
  const DrawingRender big = RenderDrawingToBitmap(nullptr, d, 8000, 8000, {}, {});
  ASSERT_TRUE(big.ok());
  // The triangle covers the side where x is greater than y, so 90, 20 lies inside it. The second
  // point is far outside and has alpha 0, because a render without a background picture starts
  // transparent.
  EXPECT_EQ(Pixel(big.image, 90, 20)[0], 255);
  EXPECT_EQ(Pixel(big.image, 5000, 5000)[3], 0);
  EXPECT_FALSE(RenderDrawingToBitmap(nullptr, d, 8001, 8000, {}, {}).ok());
  EXPECT_FALSE(RenderDrawingToBitmap(nullptr, d, 0, 10, {}, {}).ok());
}

TEST(RenderDrawing, SkipsObjectsThatCannotBeDrawnAndDrawsTheRest) {
  Document d;
  const uint32_t flat = d.AddPath(0, Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), FillOnly(MakeColor(255, 0, 0)));
  d.GetNode(flat).local = AffineMatrix2D::Scaling(0, 1);  // singular
  ImageObject image;
  image.pictureKey = 77;
  image.pixelWidth = image.pixelHeight = 10;
  // The lookup passed below returns null for each key, so this object has no picture to draw.
  const uint32_t unknown = d.AddImage(0, image);
  d.AddPath(0, Polygon({{20, 20}, {40, 20}, {40, 40}, {20, 40}}), FillOnly(MakeColor(0, 0, 255)));
  const DrawingRender r =
      RenderDrawingToBitmap(nullptr, d, 50, 50, {}, [](uint32_t) -> const RasterImage* { return nullptr; });
  ASSERT_TRUE(r.ok());
  // The ids come in drawing order. The blue square was added after both failures, so finding it
  // shows that a skipped object doesn't end the render.
  EXPECT_EQ(r.skipped, (std::vector<uint32_t>{flat, unknown}));
  EXPECT_EQ(Pixel(r.image, 30, 30)[2], 255);
}

TEST(RenderDrawing, ImageObjectsDrawTheirPictureAndAStrokedFrame) {
  Document d;
  ImageObject image;
  image.pictureKey = 5;
  image.pixelWidth = image.pixelHeight = 20;
  // The 4 x 4 green picture is stretched to the object's 20 x 20 pixels and covers 10 to 30 in
  // both directions.
  image.transform = AffineMatrix2D::Translation(10, 10);
  image.style.stroked = true;
  // A stroke is centred on the edge, so at the left edge of x = 10 it covers 9 to 11. Pixel 10, 20
  // therefore belongs to the frame, 20, 20 to the picture and 5, 5 to neither.
  image.style.width = 2;
  image.style.outline = SolidPaint(MakeColor(0, 0, 0));
  d.AddImage(0, image);
  const RasterImage green = Solid(4, 4, 0, 255, 0);
  const DrawingRender r = RenderDrawingToBitmap(nullptr, d, 40, 40, {}, [&](uint32_t key) {
    return key == 5 ? &green : nullptr;
  });
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.skipped.empty());
  EXPECT_EQ(Pixel(r.image, 20, 20)[1], 255);
  EXPECT_EQ(Pixel(r.image, 10, 20)[1], 0);  // the frame
  EXPECT_EQ(Pixel(r.image, 10, 20)[3], 255);
  EXPECT_EQ(Pixel(r.image, 5, 5)[3], 0);
}

TEST(RenderDrawing, FlatTransparencyScalesAlphaAndGradientsAreEvaluatedPerPixel) {
  Document d;
  PathStyle half = FillOnly(MakeColor(255, 0, 0));
  // The level is subtracted from full opacity: 255 - 128 leaves the alpha of 127 expected below.
  half.fillTransparency.levels[0] = 128;
  d.AddPath(0, Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), half);
  PathStyle ramp = FillOnly(0);
  ramp.fill.kind = kPaintLinear;
  // The ramp is 100 units long from x = 20. The centre of pixel 22 is 2.5 % along it, which gives
  // about 6, and that of pixel 70 is 50.5 % along, which gives about 128.
  ramp.fill.p0 = {20, 0};
  ramp.fill.p1 = {120, 0};
  ramp.fill.colors[0] = MakeColor(0, 0, 0);
  ramp.fill.colors[1] = MakeColor(255, 255, 255);
  d.AddPath(0, Polygon({{20, 0}, {120, 0}, {120, 10}, {20, 10}}), ramp);
  const DrawingRender r = RenderDrawingToBitmap(nullptr, d, 130, 10, {}, {});
  ASSERT_TRUE(r.ok());
  EXPECT_NEAR(Pixel(r.image, 5, 5)[3], 127, 1);
  EXPECT_NEAR(Pixel(r.image, 22, 5)[0], 6, 3);
  EXPECT_NEAR(Pixel(r.image, 70, 5)[0], 128, 3);
  EXPECT_NEAR(Pixel(r.image, 118, 5)[0], 249, 3);
}

TEST(PictureGreyLevels, SixteenLevelsGiveOnlyMultiplesOfSeventeen) {
  RasterImage image = Ramp(4);
  // The fields are the mode, the contrast and the invert switch; mode 1 gives sixteen levels.
  // Spread evenly over 0 to 255 they are 255 / 15 = 17 apart.
  ApplyPictureGreyLevels(image, {1, 50, false});
  std::set<int> values;
  for (size_t i = 0; i < image.pixels.size(); i += 4) values.insert(image.pixels[i]);
  // The ramp runs over the whole scale, so each of the sixteen levels must turn up, not merely
  // values that happen to be multiples of 17.
  EXPECT_EQ(values.size(), 16u);
  for (int v : values) EXPECT_EQ(v % 17, 0) << v;

  // The e-ink switch of the document reaches the PNG export.
  const std::vector<uint8_t> png =
      RenderPictureToPng(Png(Ramp(4)), BlockPicture{}, PicturePool{}, EinkOutputSetting{true, 1});
  const RasterImage decoded = platform::DecodeImage(png).image;
  ASSERT_EQ(decoded.width, 256);
  for (size_t i = 0; i < decoded.pixels.size(); i += 4) EXPECT_EQ(decoded.pixels[i] % 17, 0);
}

TEST(PictureGreyLevels, ThreeLevelsUseContrastThresholdsAndInvert) {
  struct Case {
    int contrast;
    bool invert;
    int grey;
    int expected;
  };
  // Neighbouring greys pin the lower threshold: at contrast 0 it lies between 69 and 70, at
  // contrast 100 between 13 and 14. Inverting swaps black and white and leaves the middle level at
  // 128, as the last three cases show.
  for (const Case& c : {Case{0, false, 69, 0}, Case{0, false, 70, 128}, Case{0, false, 187, 255},
                        Case{100, false, 13, 0}, Case{100, false, 14, 128}, Case{100, false, 243, 255},
                        Case{0, true, 69, 255}, Case{0, true, 100, 128}, Case{0, true, 200, 0}}) {
    // Black and white beside the grey: the level stretch leaves it alone.
    RasterImage image = Solid(3, 1, 0, 0, 0);
    // Bytes 4 to 6 are the middle pixel, which takes the grey under test, and bytes 8 to 10 the
    // white one on the right.
    for (int i = 0; i < 3; ++i) image.pixels[4 + i] = uint8_t(c.grey), image.pixels[8 + i] = 255;
    ApplyPictureGreyLevels(image, {3, c.contrast, c.invert});
    EXPECT_EQ(Pixel(image, 1, 0)[0], c.expected) << c.contrast << " " << c.invert << " " << c.grey;
  }
}

TEST(PictureGreyLevels, LevelStretchSpreadsANarrowRangeOverTheWholeScale) {
  RasterImage image = Solid(100, 1, 100, 100, 100);
  for (int x = 50; x < 100; ++x) {
    uint8_t* p = &image.pixels[size_t(x) * 4];
    p[0] = p[1] = p[2] = 150;
  }
  // Half of the pixels are 100 and half 150. These two become the ends of the scale, 0 and 255,
  // before the sixteen levels are applied.
  ApplyPictureGreyLevels(image, {1, 50, false});
  EXPECT_EQ(Pixel(image, 0, 0)[0], 0);
  EXPECT_EQ(Pixel(image, 99, 0)[0], 255);
}

TEST(PictureGreyLevels, ThePicturesOwnStepOverridesTheDocument) {
  const EinkOutputSetting on{true, 3}, off{false, 1};
  EXPECT_EQ(FindPictureGreyLevels({}, on).mode, 3);
  // A document setting that is on but has mode 0 falls back to mode 1.
  EXPECT_EQ(FindPictureGreyLevels({}, EinkOutputSetting{true, 0}).mode, 1);
  // A first slot of 1 switches the levels off for this picture although the document has them on.
  EXPECT_EQ(FindPictureGreyLevels({Step(8, {1})}, on).mode, 0);
  EXPECT_EQ(FindPictureGreyLevels({Step(8, {0})}, off).mode, 0);
  // From 2 on, the slot holds the mode plus one: 2 gives mode 1 and 4 gives mode 3, even with the
  // document's setting off.
  EXPECT_EQ(FindPictureGreyLevels({Step(8, {2})}, off).mode, 1);
  const PictureGreyLevels forced = FindPictureGreyLevels({Step(8, {4, 300, 1})}, off);
  EXPECT_EQ(forced.mode, 3);
  // The contrast of 300 is out of range and is replaced by 50, not cut to 100.
  EXPECT_EQ(forced.contrast, 50);
  EXPECT_TRUE(forced.invert);
  EXPECT_EQ(FindPictureGreyLevels({Step(8, {2, NAN})}, off).contrast, 0);  // NaN reads as 0
}

TEST(PictureEditSteps, ColourStepsAndSaturatingConversions) {
  RasterImage image = Solid(2, 1, 200, 100, 0);
  ApplyPictureEditStep(image, Step(3, {0.2f}));  // +51
  EXPECT_EQ(Pixel(image, 0, 0)[0], 251);
  EXPECT_EQ(Pixel(image, 0, 0)[2], 51);
  // Pushes values away from the middle of the scale: 251 is cut at 255 and 51 drops to 0, where a
  // plain doubling would have given 102.
  ApplyPictureEditStep(image, Step(4, {2}));
  EXPECT_EQ(Pixel(image, 0, 0)[0], 255);
  EXPECT_EQ(Pixel(image, 0, 0)[2], 0);
  // Turns the picture grey, so red and green, which differed before, come out equal.
  ApplyPictureEditStep(image, Step(2, {1}));
  EXPECT_EQ(Pixel(image, 0, 0)[0], Pixel(image, 0, 0)[1]);
  // Huge and NaN parameters saturate instead of overflowing.
  RasterImage other = Solid(4, 4, 10, 10, 10);
  ApplyPictureEditStep(other, Step(3, {1e30f}));
  EXPECT_EQ(Pixel(other, 0, 0)[0], 255);
  // NaN reads as 0 and the huge width is cut to the 4 columns there are. The height is NaN too, so
  // it becomes 0 and is raised to the minimum of one row.
  ApplyPictureEditStep(other, Step(1, {NAN, 2, 1e30f, NAN}));
  EXPECT_EQ(other.width, 4);
  EXPECT_EQ(other.height, 1);
  EXPECT_EQ(SaturatedInt(NAN), 0);
  // Converting a double beyond the int range directly would be undefined behaviour, so the
  // function stops at the limit.
  EXPECT_EQ(SaturatedInt(1e300), INT_MAX);
}

// A crop's corner is clamped into the picture and its size to what is left
// from there, but never below one pixel.
TEST(PictureEditSteps, CropsKeepAtLeastOnePixel) {
  const struct {
    float x, y, w, h;
    int width, height;
  } cases[] = {
      {-5, -5, 10000, 10000, 300, 200},  // the whole picture
      {10, 10, 0, 50, 1, 50},            // no width: one column
      {0, 0, 0, 50, 1, 50},
      {500, 50, 10, 10, 1, 10},  // right of the picture: its last column
      {400, 300, 10, 10, 1, 1},  // wholly outside: the bottom right pixel
  };
  for (const auto& c : cases) {
    // Made anew for each case, because a crop changes the image in place. With the corner at 500,
    // 50 the x is clamped to 299, which leaves one column, while the height of 10 still fits.
    RasterImage image = Solid(300, 200, 10, 20, 30);
    ApplyPictureEditStep(image, Step(1, {c.x, c.y, c.w, c.h}));
    EXPECT_EQ(image.width, c.width) << c.x << ", " << c.y << ", " << c.w << ", " << c.h;
    EXPECT_EQ(image.height, c.height) << c.x << ", " << c.y << ", " << c.w << ", " << c.h;
  }
}

TEST(PictureCompositing, CropsComeAfterTheDrawingInTheUncroppedPicturesPixels) {
  Document d;
  d.AddPath(0, Polygon({{30, 30}, {40, 30}, {40, 40}, {30, 40}}), FillOnly(MakeColor(255, 0, 0)));
  // The crop stands first in the list, yet it is applied last: the colour step turns the blue
  // picture grey, then the red square is drawn, then both are cropped.
  const BlockPicture picture = WithDrawing(d, {PictureEditStep::MakeCrop(20, 20, 30, 30), Step(2, {1})});
  const ComposedPicture composed = ComposePictureBitmap(Png(Solid(100, 80, 0, 0, 255)), picture, {});
  ASSERT_TRUE(composed.ok());
  EXPECT_EQ(composed.image.width, 30);
  EXPECT_EQ(composed.image.height, 30);
  // The drawing is drawn after the colour steps: still red; the picture is grey.
  EXPECT_EQ(Pixel(composed.image, 15, 15)[0], 255);
  // Pixel 15, 15 of the crop is 35, 35 of the uncropped picture, in the middle of the square. Had
  // the grey step come after the drawing, the red would be gone.
  EXPECT_EQ(Pixel(composed.image, 15, 15)[2], 0);
  EXPECT_EQ(Pixel(composed.image, 2, 2)[0], Pixel(composed.image, 2, 2)[2]);

  // Two crops in a row: the second is in the first one's pixels.
  const BlockPicture twice = WithDrawing(d, {PictureEditStep::MakeCrop(20, 20, 30, 30),
                                             PictureEditStep::MakeCrop(10, 10, 100, 100)});
  // The second crop starts at 10, 10 of a 30 x 30 picture, so its 100 is cut to 20. Together the
  // offsets are 30, 30, which puts pixel 5, 5 at 35, 35, again inside the square.
  const ComposedPicture nested = ComposePictureBitmap(Png(Solid(100, 80, 0, 0, 255)), twice, {});
  EXPECT_EQ(nested.image.width, 20);
  EXPECT_EQ(Pixel(nested.image, 5, 5)[0], 255);
}

TEST(PictureCompositing, AnUndrawableObjectIsListedAndTheRestComposes) {
  Document d;
  ImageObject image;
  image.pictureKey = 9;
  image.pixelWidth = image.pixelHeight = 5;
  const uint32_t missing = d.AddImage(0, image);
  d.AddPath(0, Polygon({{0, 0}, {5, 0}, {5, 5}, {0, 5}}), FillOnly(MakeColor(255, 0, 0)));
  // The empty pool has no picture under key 9, which is what makes the image object undrawable.
  const ComposedPicture composed = ComposePictureBitmap(Png(Solid(10, 10, 0, 0, 0)), WithDrawing(d), {});
  ASSERT_TRUE(composed.ok());
  EXPECT_EQ(composed.skipped, std::vector<uint32_t>{missing});
  EXPECT_EQ(Pixel(composed.image, 2, 2)[0], 255);
  // Empty bytes and bytes that are no picture give an empty result, so a caller has to test for
  // that before writing a file.
  EXPECT_TRUE(RenderPictureToPng({}, BlockPicture{}, {}, {}).empty());
  EXPECT_TRUE(RenderPictureToPng({1, 2, 3}, BlockPicture{}, {}, {}).empty());
}

TEST(PictureCompositing, PaintKeyFollowsOnlyTheColourSteps) {
  EXPECT_EQ(PicturePaintKey(7, {}), 7u);
  // Crops and the grey level step don't alter the key, so it stays the plain picture id.
  EXPECT_EQ(PicturePaintKey(7, {PictureEditStep::MakeCrop(1, 2, 3, 4), Step(8, {2})}), 7u);
  const uint64_t bright = PicturePaintKey(7, {Step(3, {0.5f})});
  // A key made from colour steps has its top bit set, which keeps it apart from small plain ids
  // such as 7.
  EXPECT_NE(bright >> 63, 0u);
  EXPECT_EQ(bright, PicturePaintKey(7, {PictureEditStep::MakeCrop(1, 2, 3, 4), Step(3, {0.5f})}));
  // The step's value goes into the key along with its kind, so two brightness settings don't share
  // one.
  EXPECT_NE(bright, PicturePaintKey(7, {Step(3, {0.25f})}));
}

class TextBoxRenderTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so fonts can be laid out whichever test is run alone.
  void SetUp() override { textlib::CreateDrawingTextServices(); }
  static textlib::TextStyle Style(uint32_t color = 0) {
    textlib::TextStyle style;
    style.font = textlib::FontRegistry::Intern("DejaVu Sans");
    style.size = 20;
    style.color = color;
    return style;
  }
};

TEST_F(TextBoxRenderTest, BakingAScaleKeepsTheDrawnSize) {
  TextBox box = InitTextBox();
  box.text.InsertAtCaret(U"Scaled", Style());
  box.EnsureLayout();
  const PathBounds before = box.outline.Bounds();
  // Different factors for width and height, so that a mix-up of the two directions shows in the
  // figures below.
  box.transform = AffineMatrix2D::Scaling(2, 3);
  box.EnsureLayout();
  const PathBounds scaled = box.outline.Bounds();
  EXPECT_NEAR(scaled.right - scaled.left, 2 * (before.right - before.left), 0.5);
  const uint64_t revision = box.text.revision;
  box.BakeScale();
  // Baking alters the text styles, so the revision goes up by one, and the list of changes is left
  // empty.
  EXPECT_EQ(box.text.revision, revision + 1);
  EXPECT_TRUE(box.text.changes.empty());
  EXPECT_NEAR(box.transform.a, 1, 1e-12);
  EXPECT_NEAR(box.transform.d, 1, 1e-12);
  EXPECT_DOUBLE_EQ(box.text.elements[0].style.size, 60);  // the height scale; the stretch takes the width
  // Size 20 times the height scale of 3 is 60. At that size the glyphs would be 3 times as wide,
  // so a stretch of 2 / 3 brings them back to the 2 the transform asked for.
  EXPECT_NEAR(box.text.elements[0].style.stretch, 2.0 / 3, 1e-12);
  // The box's own geometry takes over the scale as well: the width is doubled and the top tripled,
  // which corresponds to a start of 520 and 60.
  EXPECT_DOUBLE_EQ(box.width, 1040);
  EXPECT_DOUBLE_EQ(box.top, 180);
  box.EnsureLayout();
  const PathBounds baked = box.outline.Bounds();
  EXPECT_NEAR(baked.left, scaled.left, 1);
  EXPECT_NEAR(baked.right - baked.left, scaled.right - scaled.left, 2);
  EXPECT_NEAR(baked.bottom - baked.top, scaled.bottom - scaled.top, 2);

  // A scale this near to 1 counts as none. Neither the transform nor the revision may change, or
  // repeated baking would keep touching the text.
  const AffineMatrix2D nearlyOne = AffineMatrix2D::Scaling(1.0005, 1);
  box.transform = nearlyOne;
  box.BakeScale();
  EXPECT_EQ(box.transform, nearlyOne);
  EXPECT_EQ(box.text.revision, revision + 1);
}

TEST_F(TextBoxRenderTest, GlyphOutlinesAreTheDrawnGlyphsOneByOne) {
  TextBox box = InitTextBox();
  box.text.InsertAtCaret(U"ab c", Style());
  box.text.InsertAtCaret(U"d", Style(0xff00ff00));
  box.transform = AffineMatrix2D::Translation(5, 7);
  // There was no EnsureLayout before this; the call brings the layout up to date itself, since the
  // box's outline is compared with its result below.
  const std::vector<TextBox::GlyphOutline> glyphs = box.GlyphOutlines();
  // The space has no contours and is left out.
  ASSERT_EQ(glyphs.size(), 4u);
  const std::vector<std::pair<char32_t, uint64_t>> expected = {{U'a', 0}, {U'b', 1}, {U'c', 3}, {U'd', 4}};
  for (size_t i = 0; i < glyphs.size(); ++i) {
    EXPECT_EQ(glyphs[i].codepoint, expected[i].first);
    // The element is the position in the text with the space counted, so c has 3 although it is
    // the third outline.
    EXPECT_EQ(glyphs[i].element, expected[i].second);
    EXPECT_FALSE(glyphs[i].path.Empty());
  }
  EXPECT_EQ(glyphs[0].color, 0u);
  EXPECT_EQ(glyphs[3].color, 0xff00ff00u);
  // Together they are exactly the box's outline, in the same order.
  Path joined;
  for (const auto& g : glyphs) joined.nodes.insert(joined.nodes.end(), g.path.nodes.begin(), g.path.nodes.end());
  EXPECT_EQ(joined.nodes, box.outline.nodes);
  // The extra unit allows for neighbouring letters that touch or slightly overlap.
  EXPECT_LT(glyphs[0].path.Bounds().right, glyphs[1].path.Bounds().left + 1);

  // On a text path each glyph follows it, as the box draws it.
  box.textPath = Polygon({{0, 200}, {100, 100}, {300, 100}}, false);
  Path joinedOnPath;
  for (const auto& g : box.GlyphOutlines()) {
    joinedOnPath.nodes.insert(joinedOnPath.nodes.end(), g.path.nodes.begin(), g.path.nodes.end());
  }
  EXPECT_EQ(joinedOnPath.nodes, box.outline.nodes);
  // Guards the comparison above: if the text path were ignored, both sides would still match each
  // other but would also equal the straight outline.
  EXPECT_NE(joinedOnPath.nodes, joined.nodes);
}

TEST_F(TextBoxRenderTest, GroupsFollowGlyphColoursAndOnlyLayoutFieldsRelayout) {
  TextBox box = InitTextBox();
  box.text.InsertAtCaret(U"ab", Style());
  box.text.InsertAtCaret(U"cd", Style(0xffff0000));
  box.text.InsertAtCaret(U"ef", Style(0xffff0000));
  box.EnsureLayout();
  // Neighbouring glyphs of one colour share a group, so the two separate red insertions become
  // one.
  ASSERT_EQ(box.groups.size(), 2u);
  EXPECT_EQ(box.groups[0].color, 0u);
  EXPECT_EQ(box.groups[1].color, 0xffff0000u);

  const uint64_t hash = box.layoutHash;
  box.style.fill = SolidPaint(MakeColor(1, 2, 3));
  // The fill isn't part of the layout hash, so recolouring costs no new layout; the width decides
  // the line breaks and is part of it.
  EXPECT_FALSE(box.LayoutStale());
  box.width = 100;
  EXPECT_TRUE(box.LayoutStale());
  box.EnsureLayout();
  EXPECT_NE(box.layoutHash, hash);

  // The red group is filled red whatever the box's fill.
  Document d;
  box.style = FillOnly(MakeColor(0, 0, 0));
  box.left = 0, box.top = 0;
  d.AddTextBox(0, box);
  const DrawingRender r = RenderDrawingToBitmap(nullptr, d, 120, 40, {}, {});
  ASSERT_TRUE(r.ok());
  int red = 0, black = 0;
  for (size_t i = 0; i < r.image.pixels.size(); i += 4) {
    // Leaves out the antialiased edges, whose colours can't be told apart reliably, and counts
    // nearly opaque pixels.
    if (r.image.pixels[i + 3] < 250) continue;
    if (r.image.pixels[i] > 200 && r.image.pixels[i + 1] < 50) ++red;
    if (r.image.pixels[i] < 50) ++black;
  }
  EXPECT_GT(red, 20);
  EXPECT_GT(black, 10);
}

TEST_F(TextBoxRenderTest, TextOnAPathContinuesStraightPastBothEnds) {
  TextBox box = InitTextBox();
  box.left = 0;
  box.textPath = Polygon({{0, 100}, {100, 100}}, false);
  box.layout.lines.clear();
  // Distances run along the path from its start. Minus 10 continues the first segment backwards to
  // x = -10, and 130 on a path of length 100 goes 30 past its end, still at y = 100.
  TextBox::PathPoint before = box.PointOnTextPath(-10);
  ASSERT_TRUE(before.found);
  EXPECT_NEAR(before.point.x, -10, 1e-6);
  EXPECT_NEAR(before.angle, 0, 1e-9);
  TextBox::PathPoint after = box.PointOnTextPath(130);
  EXPECT_NEAR(after.point.x, 130, 1e-3);
  EXPECT_NEAR(after.point.y, 100, 1e-6);
  // A bar 1 unit wide is sampled with 2 segments, one 10 wide with 6.
  EXPECT_EQ(box.RectOutline(0, 0, 1, 2).Size(), 6u);
  EXPECT_EQ(box.RectOutline(0, 0, 10, 2).Size(), 14u);
  // A bar that a drawing file can make millions of units wide (letter
  // spacing up to 1e9) is sampled at most a million times, so drawing it
  // cannot stall the program.
  EXPECT_LE(box.RectOutline(0, 0, 4e6, 2).Size(), 2'000'004u);
  box.textPath.reset();
  EXPECT_FALSE(box.PointOnTextPath(5).found);
}

TEST(PictureCompositing, PrintVersionIsTwiceTheSizeWithDoubledCrops) {
  Document d;
  d.AddPath(0, Polygon({{2, 2}, {4, 2}, {4, 4}, {2, 4}}), FillOnly(MakeColor(255, 0, 0)));
  // The crop keeps 4 x 3 pixels from 2, 2, and the print version doubles that to 8 x 6. The red
  // square starts at the crop's corner and so fills the first 4 x 4 pixels of the print.
  const BlockPicture picture = WithDrawing(d, {PictureEditStep::MakeCrop(2, 2, 4, 3)});
  const RasterImage print = RenderPictureForPrint(Png(Solid(10, 8, 0, 0, 255)), picture, {}, {});
  ASSERT_EQ(print.width, 8);
  ASSERT_EQ(print.height, 6);
  EXPECT_EQ(Pixel(print, 1, 1)[0], 255);
  EXPECT_EQ(Pixel(print, 7, 5)[2], 255);
  EXPECT_EQ(Pixel(print, 7, 5)[3], 255);  // enlarged edges stay opaque
  // Bytes that hold no picture give an image of width 0.
  EXPECT_EQ(RenderPictureForPrint({}, picture, {}, {}).width, 0);
}

// A picture keeps its colour profile through colour steps and crops; what
// mixes sRGB colours in (a drawing, a picture placed in the drawing, the
// e-ink levels, the print version drawn with its drawing) converts it to
// sRGB first, so that it shows the colours the profile describes.
TEST(PictureCompositing, AColourProfileIsKeptUntilSrgbColoursAreMixedIn) {
  const std::vector<uint8_t> png = testsupport::ColourFile("swapped.png");
  const std::vector<uint8_t> profile = testsupport::ColourFile("swapped-rgb.icc");
  const auto [r, g, b] = testsupport::kSwappedSample;
  const testsupport::ColourRgb srgb = testsupport::SwappedInSrgb(r, g, b);
  const auto expectColour = [](const RasterImage& image, int x, int y, testsupport::ColourRgb colour) {
    const uint8_t* p = Pixel(image, x, y);
    EXPECT_NEAR(p[0], colour.r, 2) << x << "," << y;
    EXPECT_NEAR(p[1], colour.g, 2) << x << "," << y;
    EXPECT_NEAR(p[2], colour.b, 2) << x << "," << y;
  };

  BlockPicture cropped;
  cropped.pictureId = 1;
  // The brightness step of 0 changes no value but still runs as a colour step, so the samples can
  // be compared exactly while showing that such a step keeps the profile.
  cropped.editSteps = {PictureEditStep::MakeCrop(1, 1, 4, 4), Step(3, {0})};
  const ComposedPicture kept = ComposePictureBitmap(png, cropped, {});
  ASSERT_TRUE(kept.ok());
  EXPECT_TRUE(kept.image.iccProfile == profile);
  expectColour(kept.image, 0, 0, {r, g, b});

  Document d;
  d.AddPath(0, Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), FillOnly(MakeColor(255, 0, 0)));
  ImageObject placed;
  placed.pictureKey = 5;
  placed.pixelWidth = placed.pixelHeight = 2;
  // Covers 6 to 8 in both directions, clear of the red square, so 1, 1 and 7, 7 each test one
  // object.
  placed.transform = AffineMatrix2D::Translation(6, 6);
  d.AddImage(0, placed);
  PictureAsset white;
  white.bytes = Png(Solid(8, 8, 255, 255, 255));
  PictureAsset swapped;
  swapped.bytes = png;
  const PicturePool pool{{1, white}, {5, swapped}};
  // The first round has the profile on both the block's picture and the placed one. In the second
  // the block's picture is plain white, so the placed picture alone has to trigger its conversion.
  for (const auto& [name, bytes] : {std::pair{"the block's picture", png}, {"a placed picture", white.bytes}}) {
    SCOPED_TRACE(name);
    const ComposedPicture drawn = ComposePictureBitmap(bytes, WithDrawing(d), pool);
    ASSERT_TRUE(drawn.ok());
    EXPECT_TRUE(drawn.image.iccProfile.empty());
    expectColour(drawn.image, 1, 1, {255, 0, 0});
    expectColour(drawn.image, 7, 7, srgb);
  }
  // Neither object covers 4, 4, so this is the block's own picture, converted because something
  // was drawn on it.
  expectColour(ComposePictureBitmap(png, WithDrawing(d), pool).image, 4, 4, srgb);

  // Sixteen grey levels of the colour as it is shown.
  const ComposedPicture eink = ComposePrintedPicture(png, cropped, {}, {true, 1});
  EXPECT_TRUE(eink.image.iccProfile.empty());
  const int grey = int(0.587f * srgb.g + 0.114f * srgb.b + 0.299f * srgb.r);
  // Rounds to the nearest of 15 steps and scales back: a grey of 100 gives (1500 + 127) / 255 = 6
  // and then (1530 + 7) / 15 = 102, which is 6 * 17. The integer divisions have to stay in this
  // order.
  const int level = ((grey * 15 + 127) / 255 * 255 + 7) / 15;
  expectColour(eink.image, 1, 1, {level, level, level});

  // The print version, enlarged bicubically or by an upscaler that works
  // on the samples as they are (a picture of one colour would be filled: a
  // corner the crop leaves out differs).
  RasterImage varied = platform::DecodeImage(png).image;
  // Changes the colour of the top left pixel. The crop starts at 1, 1, so the pixel doesn't appear
  // in the print.
  std::fill_n(varied.pixels.begin(), 3, uint8_t(100));
  const std::vector<uint8_t> variedPng = Png(varied);
  const RasterUpscaler nearest = [](const RasterImage& picture, int factor, uint64_t) {
    RasterImage out(picture.width * factor, picture.height * factor,
                    std::vector<uint8_t>(size_t(picture.width) * picture.height * factor * factor * 4));
    for (int y = 0; y < out.height; ++y) {
      // Integer division gives a source pixel to a block of factor x factor output pixels: with a
      // factor of 2, columns 0 and 1 both read column 0.
      for (int x = 0; x < out.width; ++x) std::copy_n(Pixel(picture, x / factor, y / factor), 4, &out.pixels[(size_t(y) * out.width + x) * 4]);
    }
    return std::optional<RasterImage>(std::move(out));
  };
  // An empty upscaler selects the built-in bicubic enlargement.
  for (const RasterUpscaler& upscaler : {RasterUpscaler{}, nearest}) {
    UpscaleReport report;
    const RasterImage print =
        RenderPictureForPrint(variedPng, WithDrawing(d, cropped.editSteps), pool, {}, upscaler, &report);
    EXPECT_TRUE(report.fallbackKeys.empty());
    ASSERT_EQ(print.width, 8);
    EXPECT_TRUE(print.iccProfile.empty());
    // With the factor 2 and the crop at 1, 1, print pixel 7, 7 comes from 4, 4 of the picture,
    // which the drawing leaves uncovered.
    expectColour(print, 7, 7, srgb);
  }
}

TEST(RenderDrawing, LabelTextWrapsBetweenWordsAndBreaksOverWideWords) {
  // A fixed width of 10 for each byte replaces real font metrics, so the breaks can be counted: in
  // 75 units "aaa bbb" takes 70 and fits, while another word would need 110.
  const auto tenEach = [](const std::string& text) { return 10.0 * double(text.size()); };
  const std::pair<std::pair<const char*, double>, std::vector<std::string>> cases[] = {
      {{"aaa bbb ccc", 75}, {"aaa bbb", "ccc"}},
      {{"aaa bbb ccc", 200}, {"aaa bbb ccc"}},
      {{"one\ntwo", 100}, {"one", "two"}},
      {{"abcdefghij", 35}, {"abc", "def", "ghi", "j"}},
      {{"ab abcdefgh", 35}, {"ab", "abc", "def", "gh"}},
      {{"", 10}, {""}},
  };
  for (const auto& [input, expected] : cases) {
    // A word too wide for a line starts on a line of its own before it is cut, as "ab" followed by
    // "abc" shows. Empty text still gives one empty line.
    EXPECT_EQ(WrapLabelText(input.first, input.second, tenEach), expected) << input.first;
  }
}

TEST(RenderDrawing, ALabelTooBigForItsBoxIsSetSmallerUntilItFits) {
  // 10 units an ASCII character at size 20, lines 24 apart.
  const auto tenEach = [](const std::string& text) { return 10.0 * double(text.size()); };
  struct Case {
    const char* text;
    double width, height;
    double fontSize;
    std::vector<std::string> lines;
  } cases[] = {
      {"Note", 100, 40, 20, {"Note"}},                       // fits as it is
      {"Ripe apples", 100, 60, 20, {"Ripe", "apples"}},      // two lines, 48 high, fit
      {"Ripe apples", 100, 40, 20 * 100.0 / 110, {"Ripe apples"}},  // one line of 110 x 24 s in 100 x 40
      {"aa bb cc", 50, 40, 20 * 40.0 / 48, {"aa bb", "cc"}},  // two lines of 24 s in 40
      {"abcdefghij", 50, 100, 10, {"abcdefghij"}},           // a word is never broken while it can shrink
      {"aaaa", 4, 100, 5, {"a", "a", "a", "a"}},             // a quarter of the size at the least
  };
  for (const Case& k : cases) {
    // Shrinking is tried before words are broken. "aaaa" would have to go down to a tenth of its
    // size to fit 4 units, but stops at a quarter, size 5; a letter is then 2.5 wide, so one goes
    // on each line.
    const pathlib::LabelFit fit = pathlib::FitLabelText(k.text, k.width, k.height, 20, 24, tenEach);
    EXPECT_NEAR(fit.fontSize, k.fontSize, 1e-6) << k.text << " in " << k.width << " x " << k.height;
    EXPECT_EQ(fit.lines, k.lines) << k.text << " in " << k.width << " x " << k.height;
  }
}

TEST(RenderDrawing, LabelsWrapInTheirBoxAndNeedAPositiveSize) {
  const auto inkRows = [](const AutoShapeText& label) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 100);
    {
      // The inner block ends the sink's life before the surface is read and destroyed, so nothing
      // uses the surface after that.
      CairoRenderSink sink(surface, {});
      sink.setTransform({});
      sink.drawLabel(label);
    }
    const RasterImage image = ImageFromSurface(surface);
    // The image keeps its pixels in a vector of its own, so the surface can go before the rows are
    // counted.
    cairo_surface_destroy(surface);
    std::set<int> rows;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        // Counts rows with clearly covered pixels and passes over faint antialiasing, which could
        // otherwise blur the first and last row.
        if (Pixel(image, x, y)[3] > 128) rows.insert(y);
      }
    }
    return rows;
  };
  AutoShapeText label;
  label.text = u"wrapped words here";
  label.box = {10, 10, 110, 90};
  label.fontSize = 16;
  label.color = MakeColor(0, 0, 0);
  const std::set<int> rows = inkRows(label);
  ASSERT_FALSE(rows.empty());
  // A single line of size 16 doesn't reach over more than 24 rows, so a larger span shows that the
  // text was wrapped.
  EXPECT_GT(*rows.rbegin() - *rows.begin(), 24);  // more than one line
  EXPECT_GE(*rows.begin(), 10);
  label.fontSize = 0;
  EXPECT_TRUE(inkRows(label).empty());

  // Two words that wrap into two lines in a box one line high are set
  // smaller on one line, whole: the ink keeps clear of the box's edges
  // instead of being cut off by them.
  label.text = u"Ripe apples";
  label.box = {10, 10, 110, 40};
  // The box is 30 high, too low for two lines of this size. The ink has to stay strictly inside
  // rows 10 and 39, because text cut off by the box would reach them.
  label.fontSize = 24;
  const std::set<int> shrunk = inkRows(label);
  ASSERT_FALSE(shrunk.empty());
  EXPECT_GT(*shrunk.begin(), 10);
  EXPECT_LT(*shrunk.rbegin(), 39);
}
