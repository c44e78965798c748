/*
 * Checks how laid-out text becomes placed glyph outlines: CollectGlyphs walks a layout and gets
 * outlines through a GlyphPathCache, which asks a GlyphPathProvider for what it does not hold. The
 * first two tests use a counting fake, so cache hits show as calls that did not happen. The
 * fixture's tests go through the process-wide text services, which have to be created before the
 * Active... accessors are used. They cover measuring, real outlines, font substitution and use
 * from several threads.
 */
#include "drawing/GlyphOutlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <thread>

#include "drawing/DrawingTextServices.h"
#include "platform/Log.h"

using namespace textlib;

namespace {

// A square outline for every code point but U+0001, which has none.
class CountingProvider : public GlyphPathProvider {
 public:
  int calls = 0;
  std::optional<GlyphPath> Outline(const GlyphKey& key) override {
    ++calls;
    if (key.codepoint == 1) return std::nullopt;
    GlyphPath path;
    // The move and the two lines use one x, y pair each and the close uses none, so four verbs go
    // with six numbers.
    path.verbs = {GlyphPath::kMove, GlyphPath::kLine, GlyphPath::kLine, GlyphPath::kClose};
    path.points = {0, 0, 100, 0, 100, -100};
    path.units_per_em = 1000;
    return path;
  }
};

TEST(GlyphPathCache, KeepsAnsweredOutlinesAndDropsTheLeastRecentlyUsed) {
  CountingProvider provider;
  GlyphPathCache cache(1024);
  GlyphKey a{U'a', 3, false, false};
  auto first = cache.Get(a, provider);
  auto second = cache.Get(a, provider);
  EXPECT_EQ(first, second);  // shared, not copied
  EXPECT_EQ(provider.calls, 1);
  EXPECT_EQ(cache.hits(), 1u);
  EXPECT_EQ(cache.misses(), 1u);

  // The bold flag is part of the key, so the same letter gets a second entry.
  GlyphKey bold = a;
  bold.bold = true;
  cache.Get(bold, provider);
  EXPECT_EQ(cache.size(), 2u);

  // No outline: asked again every time, never kept.
  GlyphKey none{1, 3, false, false};
  EXPECT_EQ(cache.Get(none, provider), nullptr);
  EXPECT_EQ(cache.Get(none, provider), nullptr);
  // One call each for "a" and its bold form, and two for the code point without an outline.
  EXPECT_EQ(provider.calls, 4);
  EXPECT_EQ(cache.size(), 2u);

  // Fill to capacity, touch "a", then one more: the bold "a" goes, "a" stays.
  for (uint32_t cp = 0x100; cache.size() < 1024; ++cp) cache.Get({cp, 3, false, false}, provider);
  // This hit makes "a" the most recently used entry, which leaves its bold form as the oldest.
  cache.Get(a, provider);
  // The cache is full at 1024 entries. The filler code points ran from 0x100 to 0x4FD, so this key
  // is new and forces one out.
  cache.Get({0x5000, 3, false, false}, provider);
  int before = provider.calls;
  cache.Get(a, provider);
  // An unchanged count shows that "a" was still held, while the bold form below has to be asked
  // for again.
  EXPECT_EQ(provider.calls, before);
  cache.Get(bold, provider);
  EXPECT_EQ(provider.calls, before + 1);
}

TEST(CollectGlyphs, PlacesEveryGlyphWithItsScaleStretchAndRotation) {
  CountingProvider provider;
  GlyphPathCache cache(16);
  TextLayout layout;
  LayoutLine line;
  LayoutRun run;
  // The middle code point has no outline in the fake provider.
  run.codepoints = {U'a', 1, U'b'};
  run.first_element = 5;
  run.style.size = 20;
  run.style.stretch = 2;
  run.x0 = 10;
  run.baseline = 30;
  run.advances = {7, 8, 9};
  line.runs.push_back(run);
  // The first run was copied into the line already, so these changes affect the marker alone.
  // Without advances, its glyphs all stay at the run's x.
  LayoutRun marker = run;
  marker.decorative = true;
  marker.advances.clear();
  marker.style.rotation = 90;
  line.runs.push_back(marker);
  layout.lines.push_back(line);

  std::vector<PositionedGlyph> glyphs = CollectGlyphs(layout, provider, cache);
  // Glyphs 0 to 2 come from the run and 3 to 5 from the marker.
  ASSERT_EQ(glyphs.size(), 6u);
  // Stretch acts on the horizontal scale alone: 20 * 2 / 1000 = 0.04 across and 20 / 1000 = 0.02
  // down.
  EXPECT_EQ(glyphs[0].placement, (pathlib::AffineMatrix2D{0.04, 0, 0, 0.02, 10, 30}));  // 1000 units per em
  EXPECT_EQ(glyphs[1].outline, nullptr);  // kept, without an outline, at 2048 units per em
  EXPECT_DOUBLE_EQ(glyphs[1].placement.d, 20.0 / 2048);
  // The pen is at 10 + 7 + 8 = 25. The glyph without an outline still moves it by its advance of
  // 8.
  EXPECT_DOUBLE_EQ(glyphs[2].pen_x, 25);
  // Elements count on from the run's first: 5 + 2.
  EXPECT_EQ(glyphs[2].element, 7u);
  // The marker's glyphs share its x and turn about their origin.
  EXPECT_DOUBLE_EQ(glyphs[5].pen_x, 10);
  // A quarter turn moves the scales off the diagonal: x becomes -0.02y and y becomes 0.04x.
  EXPECT_NEAR(glyphs[3].placement.a, 0, 1e-12);
  EXPECT_NEAR(glyphs[3].placement.b, -0.02, 1e-12);
  EXPECT_NEAR(glyphs[3].placement.c, 0.04, 1e-12);
}

class DrawingTextServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateDrawingTextServices(); }
  static TextStyle Style(double size, const std::string& family = "DejaVu Sans") {
    TextStyle style;
    style.font = FontRegistry::Intern(family);
    style.size = size;
    return style;
  }
};

TEST_F(DrawingTextServicesTest, MeasuresInstalledFontsAtTheStyleSize) {
  TextMetricsProvider& metrics = *ActiveMetricsProvider();
  EXPECT_EQ(metrics.MeasureText(U"", Style(20)), 0);
  double width = metrics.MeasureText(U"Hello", Style(20));
  EXPECT_GT(width, 20);
  // Doubling the size doubles the width to within 1e-9, so widths are not rounded to whole pixels.
  EXPECT_NEAR(metrics.MeasureText(U"Hello", Style(40)), 2 * width, 1e-9);
  // Sizes below 1 are measured as 1.
  EXPECT_DOUBLE_EQ(metrics.MeasureText(U"Hello", Style(0.5)), metrics.MeasureText(U"Hello", Style(1)));
  FontMetricsValue m = metrics.FontMetrics(Style(20));
  EXPECT_GT(m.ascent, 10);
  EXPECT_GT(m.descent, 2);
  EXPECT_EQ(metrics.Kerning(U'A', U'\U0001F600', Style(20)), 0);
  TextStyle bold = Style(20);
  bold.bold = true;
  EXPECT_GT(metrics.MeasureText(U"Hello", bold), width);
}

TEST_F(DrawingTextServicesTest, GivesOutlinesAtTwoThousandUnitsPerEm) {
  GlyphPathProvider& outlines = *ActiveGlyphPathProvider();
  std::optional<GlyphPath> space = outlines.Outline({U' ', FontRegistry::Intern("DejaVu Sans"), false, false});
  // A space has an outline with an advance but no verbs, unlike a glyph without an outline, which
  // gives no value at all.
  ASSERT_TRUE(space);
  EXPECT_TRUE(space->verbs.empty());
  EXPECT_GT(space->advance, 0);

  std::optional<GlyphPath> o = outlines.Outline({U'o', FontRegistry::Intern("DejaVu Sans"), false, false});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->units_per_em, 2048);
  EXPECT_EQ(std::count(o->verbs.begin(), o->verbs.end(), GlyphPath::kClose), 2);  // outer and inner contour
  float top = 0;
  // Points alternate x and y, so the odd positions are the heights.
  for (size_t i = 1; i < o->points.size(); i += 2) top = std::min(top, o->points[i]);
  EXPECT_LT(top, -1000);  // above the baseline is negative y
  EXPECT_GT(top, -1300);
}

TEST_F(DrawingTextServicesTest, SubstitutesMissingFamiliesWithOneNotice) {
  std::vector<std::string> notices;
  // The sink holds a reference to the local vector, so the previous sink must be put back before
  // the test ends.
  platform::LogSink previous = platform::SetLogSink([&](std::string_view line) { notices.emplace_back(line); });
  EXPECT_EQ(ResolveFontFamily(""), "Segoe UI");
  // Like the empty name, this family falls back without a notice.
  EXPECT_EQ(ResolveFontFamily("ZizuRizeva"), "Segoe UI");
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(ResolveFontFamily("No Such Family Quillfern"), "Segoe UI");
  EXPECT_EQ(ResolveFontFamily("No Such Family Quillfern"), "Segoe UI");
  EXPECT_EQ(ResolveFontFamily("Times New Roman"), "Times New Roman");  // drawn with its stand-in
  platform::SetLogSink(previous);
  // Two lookups of the same missing family leave one notice.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("\"No Such Family Quillfern\" is not installed"), std::string::npos);
  EXPECT_GT(ActiveMetricsProvider()->MeasureText(U"x", Style(20, "No Such Family Quillfern")), 0);

  // On standard error the notice is the line exactly, with nothing before it.
  testing::internal::CaptureStderr();
  // Needs a family not asked for before, since a repeated one would print nothing.
  EXPECT_EQ(ResolveFontFamily("Another Missing Family Quillfern"), "Segoe UI");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "font substituted: \"Another Missing Family Quillfern\" is not installed; using \"Segoe UI\" for the "
            "whole font\n");
}

TEST_F(DrawingTextServicesTest, WorkersAndTheWindowThreadMeasureAtOnce) {
  // Measured before the threads start, as the value each of them must reproduce.
  double expected = ActiveMetricsProvider()->MeasureText(U"Quillfern", Style(18));
  std::vector<std::thread> threads;
  // Sized in advance, so each thread writes to its own slot and the vector never reallocates.
  std::vector<double> widths(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // The added term is zero for every i, so the size stays at 18.
        widths[t] = ActiveMetricsProvider()->MeasureText(U"Quillfern", Style(18 + i % 3 * 0.0));
        // All four threads go through the same 26 keys, so they meet on the same cache entries.
        ActiveGlyphPathCache()->Get({static_cast<uint32_t>(U'a' + i % 26), Style(18).font, false, false},
                                    *ActiveGlyphPathProvider());
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (double width : widths) EXPECT_DOUBLE_EQ(width, expected);
}

}  // namespace
