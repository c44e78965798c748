// The word space's painting: the layer cache keeps one picture per layer
// and device scale (a new size repaints only that layer), a frame painted
// at twice the size is averaged down, and a flight of the camera copies the
// cached backdrop and glows instead of painting them again.
#include "language/ui/WordSpacePaint.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <array>
#include <filesystem>

#include "language/ThesaurusSession.h"
#include "language/ui/WordSpaceWnd.h"
#include "tests/language/DictionaryFixture.h"
#include "tests/support/WxTestSupport.h"

namespace language::ui {
namespace {

TEST(WordSpaceLayerCacheTest, OnePicturePerLayerAndScaleAndANewSizeRepaintsOnlyThatOne) {
  WordSpaceLayerCache cache;
  int painted = 0;
  const WordSpaceLayerPainter count = [&](cairo_t*, double, double) { ++painted; };
  cairo_surface_t* backdrop = cache.Get(kWordSpaceBackdrop, 1, 100, 80, count);
  ASSERT_NE(backdrop, nullptr);
  const struct {
    int32_t layer, scale;
    int width, height;
    int paintedAfter;
    size_t entriesAfter;
  } steps[] = {
      {kWordSpaceBackdrop, 1, 100, 80, 1, 1},  // the same key: a hit
      {kWordSpaceBackdrop, 2, 100, 80, 2, 2},  // another scale is its own picture
      {kWordSpaceGlowA, 1, 100, 60, 3, 3},     // so is another layer
      {kWordSpaceBackdrop, 1, 120, 80, 4, 3},  // a new size replaces the old picture
      {kWordSpaceBackdrop, 2, 100, 80, 4, 3},  // ... of that scale only
      {kWordSpaceGlowA, 1, 100, 60, 4, 3},
      {kWordSpaceBackdrop, 1, 0, 80, 4, 3},    // an empty size paints nothing
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(::testing::Message() << step.layer << " x" << step.scale << " " << step.width << "x" << step.height);
    cairo_surface_t* picture = cache.Get(step.layer, step.scale, step.width, step.height, count);
    EXPECT_EQ(painted, step.paintedAfter);
    EXPECT_EQ(cache.Keys().size(), step.entriesAfter);
    if (step.width > 0) {
      ASSERT_NE(picture, nullptr);
      EXPECT_EQ(cairo_image_surface_get_width(picture), step.width * step.scale);
      EXPECT_EQ(cairo_image_surface_get_height(picture), step.height * step.scale);
    }
  }
  EXPECT_EQ(cache.Paints(), 4u);
}

TEST(WordSpaceLayerCacheTest, ACachedLayerDrawsAsItPaintsInPlace) {
  // The backdrop drawn from its picture at device scale 2 matches the
  // backdrop painted straight onto the target, pixel for pixel (within the
  // rounding of the two paths).
  const int w = 60;
  const int h = 40;
  const auto draw = [&](WordSpaceLayerCache* cache) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * w, 2 * h);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, 2, 2);
    DrawWordSpaceLayer(cr, cache, kWordSpaceBackdrop, 0, 0, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    return target;
  };
  WordSpaceLayerCache cache;
  cairo_surface_t* cached = draw(&cache);
  cairo_surface_t* direct = draw(nullptr);
  ASSERT_EQ(cache.Keys(), (std::vector<WordSpaceLayerKey>{{kWordSpaceBackdrop, 2, w, h}}));
  const int stride = cairo_image_surface_get_stride(cached);
  int worst = 0;
  for (int y = 0; y < 2 * h; ++y) {
    for (int x = 0; x < 2 * w * 4; ++x) {
      worst = std::max(worst, std::abs(cairo_image_surface_get_data(cached)[y * stride + x] -
                                       cairo_image_surface_get_data(direct)[y * stride + x]));
    }
  }
  EXPECT_LE(worst, 2);
  cairo_surface_destroy(cached);
  cairo_surface_destroy(direct);
}

// A pixel of an image surface as (red, green, blue).
std::array<int, 3> PixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const uint32_t pixel = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                             y * cairo_image_surface_get_stride(surface) + 4 * x);
  return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF), static_cast<int>(pixel & 0xFF)};
}

std::array<int, 3> Channels(::ui::ColorRef c) { return {::ui::RedOf(c), ::ui::GreenOf(c), ::ui::BlueOf(c)}; }

TEST(WordSpaceBackdropTest, TheSkyColourAtAPointMatchesThePaintedBackdrop) {
  // Worked by hand for a 400 x 300 scene from the sky's top 0E1226 and
  // bottom 03040A darkened by the vignette (96 at 1.6 half-sizes out).
  WordSpaceScene scene;
  scene.width = 400;
  scene.height = 300;
  const struct {
    double x, y;
    std::array<int, 3> rgb;
  } points[] = {
      {200, 150, {9, 11, 24}},  // the middle: half-way down, no vignette
      {0, 0, {9, 12, 25}},      // the top-left corner: v = 85
      {200, 300, {2, 3, 8}},    // the bottom's middle: v = 60
  };
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 301);
  cairo_t* cr = cairo_create(target);
  DrawWordSpaceLayer(cr, nullptr, kWordSpaceBackdrop, 0, 0, 400, 301);
  for (const auto& point : points) {
    SCOPED_TRACE(::testing::Message() << point.x << "," << point.y);
    EXPECT_EQ(Channels(WordSpaceBackgroundColorAt(scene, point.x, point.y)), point.rgb);
    const std::array<int, 3> painted = PixelAt(target, std::min(399, static_cast<int>(point.x)), static_cast<int>(point.y));
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(painted[i], point.rgb[i], 1);
  }
  // Without a size there is no vignette and no gradient: the sky's top.
  EXPECT_EQ(Channels(WordSpaceBackgroundColorAt(WordSpaceScene{}, 5, 5)), (std::array<int, 3>{14, 18, 38}));
  cairo_destroy(cr);
  cairo_surface_destroy(target);
}

TEST(WordSpaceBackdropTest, APillTakesTheSkyMixedTowardsThePillByItsBrightness) {
  // One word in the middle of a 400 x 300 scene over the sky (9, 11, 24),
  // hovered: the fill mixes int(0.62 a) / 255 towards the pill 0A0D1C,
  // then int(0.55 a) / 255 towards the hover colour 2A3A58.
  WordSpaceGraph graph;
  graph.Reset("word");
  WordSpaceScene scene;
  scene.width = 400;
  scene.height = 300;
  const struct {
    int alpha;
    std::array<int, 3> rgb;
  } cases[] = {{255, {28, 37, 61}}, {150, {20, 27, 45}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    WordSpaceLabel label;
    label.node = 0;
    label.box = {160, 138, 80, 24};
    label.alpha = c.alpha;
    scene.labels = {label};
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
    cairo_t* cr = cairo_create(target);
    PaintWordSpace(cr, graph, scene, 0, 1.0f, nullptr);
    const std::array<int, 3> painted = PixelAt(target, 164, 150);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(painted[i], c.rgb[i], 1) << i;
    cairo_destroy(cr);
    cairo_surface_destroy(target);
  }
}

TEST(WordSpaceFrameTest, TwiceTheSizeIsAveragedDownTwoByTwo) {
  // A checkerboard of half-pixel squares: painted at factor 2 each target
  // pixel covers two black and two white pixels and comes out mid grey.
  // At factor 1 the painter draws straight onto the target, unscaled.
  const int w = 8;
  const int h = 6;
  const auto checkerboard = [&](cairo_t* cr) {
    double dx = 1;
    double dy = 0;
    cairo_user_to_device_distance(cr, &dx, &dy);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int j = 0; j < 2 * h; ++j) {
      for (int i = 0; i < 2 * w; ++i) {
        if ((i + j) % 2) cairo_rectangle(cr, i / 2.0, j / 2.0, 0.5, 0.5);
      }
    }
    cairo_fill(cr);
    return dx;
  };
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(target);
  double seen = 0;
  PaintWordSpaceFrame(cr, w, h, 2, [&](cairo_t* c) { seen = checkerboard(c); });
  EXPECT_EQ(seen, 2.0);
  cairo_surface_flush(target);
  const int stride = cairo_image_surface_get_stride(target);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t pixel = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(target) + y * stride + 4 * x);
      EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 128, 2) << x << "," << y;
      EXPECT_EQ(pixel >> 24, 0xFFu);
    }
  }
  PaintWordSpaceFrame(cr, w, h, 1, [&](cairo_t* c) { seen = checkerboard(c); });
  EXPECT_EQ(seen, 1.0);
  cairo_destroy(cr);
  cairo_surface_destroy(target);
}

TEST(WordSpaceFrameTest, AFlightCopiesTheCachedBackdropAndAResizePaintsItAgain) {
  testing::TempFolder folder;
  testing::WriteDictionary(folder / "en_thesaurus.dic", {{"quick", kEntryAdjective, "fast, rapid, swift"},
                                                         {"rapid", kEntryAdjective, "speedy, brisk, hasty"}});
  ThesaurusSession session;
  session.LoadThesaurus(folder.Path());
  ASSERT_TRUE(session.SwitchDictionary(u"").ok);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "space", wxPoint(0, 0), wxSize(700, 500));
  auto* space = new CWordSpaceWnd(frame, wxID_ANY);
  testsupport::ShowOnScreen(*frame);
  testsupport::WaitUntil("the word space is sized", [&] { return space->GetClientSize().x > 300; });
  ASSERT_TRUE(space->Init(&session.Engine(), "quick", "The quick fox ran."));
  // Opening prepared the backdrop and the glows at device scales 1 and 2
  // (each size of the window prepares them, so a window manager placing
  // the frame may have had them painted before).
  const WordSpaceLayerCache& cache = space->Backdrops();
  const uint64_t opened = cache.Paints();
  const uint64_t framesAtOpening = space->FramesPainted();
  const auto layersAt = [&](int32_t scale) {
    std::vector<int32_t> layers;
    for (const WordSpaceLayerKey& key : cache.Keys()) {
      if (key.scale == scale) layers.push_back(key.layer);
    }
    std::sort(layers.begin(), layers.end());
    return layers;
  };
  EXPECT_EQ(layersAt(1), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(layersAt(2), (std::vector<int32_t>{0, 1, 2, 3}));
  // The resting frame is painted at twice the size: only the centre's halo
  // is new, at scale 2.
  space->Refresh();
  ASSERT_TRUE(testsupport::WaitUntil("the word space paints a resting frame",
                                     [&] { return space->FramesPainted() > framesAtOpening; }));
  EXPECT_EQ(cache.Paints(), opened + 1);
  EXPECT_EQ(layersAt(2), (std::vector<int32_t>{0, 1, 2, 3, 4}));

  // A flight to "rapid": every frame moves the camera, yet only the new
  // centre's halo is painted (at scale 1 in flight, and at scale 2 when a
  // resting frame follows); the backdrop and the glows are copied.
  int32_t rapid = -1;
  for (size_t i = 0; i < space->Graph().nodes.size(); ++i) {
    if (space->Graph().nodes[i].word == "rapid") rapid = static_cast<int32_t>(i);
  }
  ASSERT_GE(rapid, 0);
  const uint64_t framesBefore = space->FramesPainted();
  const uint64_t paintsBefore = cache.Paints();
  std::vector<WordSpaceLayerKey> backdrops;
  for (const WordSpaceLayerKey& key : cache.Keys()) {
    if (key.layer != kWordSpaceCentreHalo) backdrops.push_back(key);
  }
  ASSERT_TRUE(space->NavigateTo(rapid));
  // A picture on the way: the gold trail and the stars streaking along it
  // (a machine too busy to paint the flight's frames leaves it out).
  testsupport::WaitUntil("the flight paints three frames or ends",
                         [&] { return space->FramesPainted() >= framesBefore + 3 || !space->Animating(); });
  if (space->Animating()) {
    const wxSize size = space->GetClientSize();
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.x, size.y);
    cairo_t* cr = cairo_create(picture);
    space->PaintTo(cr, size.x, size.y);
    cairo_destroy(cr);
    std::filesystem::create_directories(QUILLFERN_ARTIFACTS_DIR);
    cairo_surface_write_to_png(picture, QUILLFERN_ARTIFACTS_DIR "/word-space-flight.png");
    cairo_surface_destroy(picture);
  }
  ASSERT_TRUE(testsupport::WaitUntil("the flight ends", [&] { return !space->Animating(); }));
  // How many frames the flight had depends on the machine's speed; the
  // pictures painted do not.
  const uint64_t flightFrames = space->FramesPainted() - framesBefore;
  EXPECT_GE(flightFrames, 1u);
  EXPECT_GE(cache.Paints(), paintsBefore + 1);
  EXPECT_LE(cache.Paints(), paintsBefore + 2) << flightFrames << " frames";
  EXPECT_EQ(layersAt(1), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  std::vector<WordSpaceLayerKey> backdropsAfter;
  for (const WordSpaceLayerKey& key : cache.Keys()) {
    if (key.layer != kWordSpaceCentreHalo) backdropsAfter.push_back(key);
  }
  EXPECT_EQ(backdropsAfter, backdrops);

  // A new size paints the backdrop and the glows again, for both scales,
  // replacing the old pictures.
  const uint64_t beforeResize = cache.Paints();
  space->SetSize(520, 400);
  EXPECT_EQ(cache.Paints(), beforeResize + 8);
  EXPECT_EQ(cache.Keys().size(), 10u);
  testsupport::DestroyAndWait(frame);
}

}  // namespace
}  // namespace language::ui
