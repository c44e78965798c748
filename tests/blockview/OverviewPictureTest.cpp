// The scrollbar's overview picture: colour blends, dots of planning blocks,
// the model comparison that decides a redraw, and the drawn picture.
#include "blockview/OverviewPicture.h"

#include <gtest/gtest.h>

#include "platform/Dpi.h"

namespace blockview {
namespace {

// Red sits in the low byte, the reverse of the order cairo uses for its pixels, so values read
// from a surface must be repacked before they are compared.
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

TEST(OverviewPictureTest, BlendsRoundEachChannel) {
  EXPECT_EQ(BlendColour(Rgb(0, 0, 0), Rgb(255, 255, 255), 0.5), Rgb(128, 128, 128));
  // The channels come to 200 - 7 = 193, 100 + 7 = 107 and 0 + 3.5, which rounds up to 4.
  // Truncation would give 3 for the last one.
  EXPECT_EQ(BlendColour(Rgb(200, 100, 0), Rgb(100, 200, 50), 0.07), Rgb(193, 107, 4));
  EXPECT_EQ(BlendColour(Rgb(10, 20, 30), Rgb(250, 240, 230), 0.0), Rgb(10, 20, 30));
  EXPECT_EQ(BlendColour(Rgb(10, 20, 30), Rgb(250, 240, 230), 1.0), Rgb(250, 240, 230));
  EXPECT_EQ(DarkenColour(Rgb(255, 100, 1)), Rgb(166, 65, 1));
  EXPECT_EQ(HeatColour(0), Rgb(220, 180, 50));   // amber
  EXPECT_EQ(HeatColour(1), Rgb(182, 54, 103));
  EXPECT_EQ(KindMarkerColour(1), Rgb(214, 177, 62));
  EXPECT_EQ(KindMarkerColour(5), Rgb(70, 130, 200));
  // Zero means that the kind has no marker; such a block gets no dot in the next test.
  EXPECT_EQ(KindMarkerColour(0), 0u);
  EXPECT_EQ(KindMarkerColour(4), 0u);
}

TEST(OverviewPictureTest, PlanningBlocksGiveDotsInsideTheTrack) {
  platform::SetDpiSource({});
  BookData book;
  const uint32_t kinds[] = {0, 1, 2, 5};
  for (uint32_t i = 0; i < 4; ++i) {
    BookBlock& block = book.blocks.emplace_back();
    block.id = i + 1;
    block.kind = kinds[i];
  }
  std::vector<BlockLayout> layouts;
  const int32_t tops[] = {0, 100, 500, 990};
  for (uint32_t i = 0; i < 4; ++i) {
    BlockLayout& l = layouts.emplace_back();
    l.blockId = i + 1;
    l.card = {72, tops[i], 900, tops[i] + 10};
  }
  const Rect track{700, 20, 724, 220}, markers{716, 20, 723, 220};
  const auto dots = BuildKindMarkers(book, layouts, track, markers, 1000);
  ASSERT_EQ(dots.size(), 3u);
  // The dot is centred on the middle of the card. Card 2 spans 100 to 110, so 105 of 1000 maps to
  // 21 of the 200 track pixels, and the 7-pixel dot starts 3 above that, at 38. Block 1 has kind 0
  // and is skipped.
  EXPECT_EQ(dots[0].top, 20 + 105 * 200 / 1000 - 3);
  EXPECT_EQ(dots[0].colour, KindMarkerColour(1));
  EXPECT_EQ(dots[1].colour, KindMarkerColour(2));
  // The middle of the last card, 995, would put the top at 20 + 199 - 3 = 216 and the bottom at
  // 223, past the track end of 220.
  EXPECT_EQ(dots[2].top, 220 - 7);  // kept above the track bottom
}

TEST(OverviewPictureTest, ModelsCompareByWhatThePictureShows) {
  OverviewModel a;
  SetOverviewColumns(a, {700, 10, 724, 590}, {700, 26, 724, 574});
  a.bands = {{1, 26, 100, false}, {9, 100, 574, true}};
  a.heatMarks = {{40, 50, 0.5}};
  a.markers = {{60, KindMarkerColour(3)}};
  OverviewModel b = a;
  EXPECT_TRUE(a == b);
  b.bands[1].blockId = 12;  // not painted
  EXPECT_TRUE(a == b);
  // The unary plus turns each lambda into a plain function pointer; without it the lambdas have
  // different types and cannot share one braced list.
  for (auto change : {+[](OverviewModel& m) { m.bands[0].bottom = 101; },
                      +[](OverviewModel& m) { m.bands[1].alternate = false; },
                      +[](OverviewModel& m) { m.heatMarks[0].intensity = 0.25; },
                      +[](OverviewModel& m) { m.markers.clear(); },
                      +[](OverviewModel& m) { m.backColour = 1; },
                      +[](OverviewModel& m) { m.track.bottom = 575; }}) {
    OverviewModel c = a;
    change(c);
    EXPECT_FALSE(a == c);
  }
  EXPECT_EQ(a.markerColumn, (Rect{716, 26, 723, 574}));
  EXPECT_EQ(a.heatColumn, (Rect{709, 26, 715, 574}));
  EXPECT_EQ(a.bandColumn, (Rect{700, 26, 708, 574}));
}

// The flush is needed before reading the pixel memory directly, and rows are found by stride
// because cairo may pad them.
uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  const uint32_t argb = reinterpret_cast<const uint32_t*>(row)[x];
  return Rgb((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

TEST(OverviewPictureTest, PictureShadesBandsAndDrawsMarks) {
  platform::SetDpiSource({});
  OverviewModel m;
  SetOverviewColumns(m, {0, 0, 24, 200}, {0, 0, 24, 200});
  m.backColour = Rgb(240, 240, 240);
  m.inkColour = Rgb(20, 20, 20);
  m.bands = {{1, 0, 100, false}, {2, 100, 200, true}};
  m.heatMarks = {{150, 170, 0.0}};
  m.markers = {{20, KindMarkerColour(1)}};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 24, 200);
  cairo_t* cr = cairo_create(surface);
  DrawOverviewPicture(cr, m);
  cairo_destroy(cr);
  // Ink moves each channel from 240 towards 20. The top line gives 156, the plain band 192 and the
  // alternate band 225, so the three shades stay distinct after rounding.
  EXPECT_EQ(PixelAt(surface, 2, 0), BlendColour(m.backColour, m.inkColour, 0.38));  // band top line
  EXPECT_EQ(PixelAt(surface, 2, 50), BlendColour(m.backColour, m.inkColour, 0.22));
  EXPECT_EQ(PixelAt(surface, 2, 150), BlendColour(m.backColour, m.inkColour, 0.07));
  EXPECT_EQ(PixelAt(surface, 12, 160), HeatColour(0));
  // The marker column starts at 16 and the dot at 20, so this is the centre of the 7-pixel dot,
  // away from its blended edges.
  EXPECT_EQ(PixelAt(surface, 19, 23), KindMarkerColour(1));
  EXPECT_EQ(PixelAt(surface, 12, 50), m.backColour);  // heat column without a mark
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace blockview
