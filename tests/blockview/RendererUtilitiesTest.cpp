// Colours, picture fingerprints, text clean-ups, run casing and markers.
#include "blockview/RendererUtilities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace blockview {
namespace {

// Calls free functions on colours, bytes, text and runs with fixed inputs, so no renderer or book
// is set up and no test depends on another. Colour literals hold red in the low byte: 0x0000FF is
// red and 0xFF0000 is blue. Results are compared exactly where they must be exact, and within a
// tolerance where a hue has passed through 8-bit channels. The last test reads Cairo's pixels
// directly, which hold red in the high byte, so the same colour reads back the other way round.
TEST(RendererUtilities, HslRoundTripsGreysAndPrimaries) {
  for (uint32_t grey = 0; grey <= 255; ++grey) {
    const uint32_t c = grey | (grey << 8) | (grey << 16);
    // A grey has no hue, so lightness alone must bring back each of the 256 levels without a
    // rounding step.
    EXPECT_EQ(HslToRgb(RgbToHsl(c)), c) << grey;
  }
  for (uint32_t c : {0x0000FFu, 0x00FF00u, 0xFF0000u}) EXPECT_EQ(HslToRgb(RgbToHsl(c)), c);
  const Hsl red = RgbToHsl(0x0000FF);
  EXPECT_DOUBLE_EQ(red.h, 0);
  EXPECT_DOUBLE_EQ(red.s, 1);
  EXPECT_DOUBLE_EQ(red.l, 0.5);
}

TEST(RendererUtilities, TintsTakeTheHueOnlyFromASaturatedSource) {
  const uint32_t light = 0xF0F0F0;
  const Hsl fromBlue = RgbToHsl(MakeSoftTint(light, 0xFF0000));
  EXPECT_NEAR(fromBlue.h, 240, 1);
  // A grey source has no hue to lend, so the tint falls back to a warm one near 32 degrees instead
  // of the 0 that a grey converts to.
  const Hsl fromGrey = RgbToHsl(MakeStrongTint(light, 0x808080));
  EXPECT_NEAR(fromGrey.h, 32, 2);
  EXPECT_LT(fromGrey.l, RgbToHsl(light).l);
}

TEST(RendererUtilities, MutedLabelMixesSecondaryTextAndBackground) {
  // With black as one input, the result is just the other's share: 0x64 is 100, and 55 and 30 are
  // 0x37 and 0x1E.
  EXPECT_EQ(MutedLabelColour(1, 0x000000, 0x646464), 0x373737u);  // 55 % of 100
  EXPECT_EQ(MutedLabelColour(2, 0x000000, 0x646464), 0x1E1E1Eu);  // 30 % of 100
}

TEST(RendererUtilities, ReadableOnKeepsTheHueAndReachesTheRatio) {
  // Mixes channel by channel: for ink 0x242E3A the low byte is 0.35 * 58 + 0.65 * 214 = 159.4,
  // stored as 159.
  auto warning = [](uint32_t ink) {
    uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8)
      mixed |= uint32_t(std::lround(0.35 * ((ink >> shift) & 0xFF) + 0.65 * ((0x2878D6u >> shift) & 0xFF))) << shift;
    return mixed;
  };
  // The chapter warning's orange (0.35 ink + 0.65 orange) on the chapter
  // card (a soft tint of the panel) of Paper and Ink and of Solar, which
  // read at 3.4:1 and 3.9:1 as mixed; and light text on a dark card.
  const struct {
    uint32_t ink, panel;
  } cases[] = {{0x242E3A, 0xD6E4ED}, {0x03020A, 0xD5E8EE}, {0xFFE7DC, 0x332018}};
  for (const auto& c : cases) {
    const uint32_t card = MakeSoftTint(c.panel, c.ink);
    const uint32_t mixed = warning(c.ink);
    const uint32_t readable = ReadableOn(mixed, card, kBodyTextContrast);
    EXPECT_GE(ContrastRatio(readable, card), kBodyTextContrast) << std::hex << c.ink;
    EXPECT_NEAR(RgbToHsl(readable).h, RgbToHsl(mixed).h, 2.0) << std::hex << c.ink;
  }
  // Shows that the first case falls short before the correction; otherwise the loop could pass
  // with a function that returns its input.
  EXPECT_LT(ContrastRatio(warning(0x242E3A), MakeSoftTint(0xD6E4ED, 0x242E3A)), 4.5);
  EXPECT_EQ(ReadableOn(0x202020, 0xFFFFFF, kBodyTextContrast), 0x202020u);  // already readable: unchanged
  // 0x767676 on white is about 4.54:1, while one step lighter, 0x777777, is about 4.48:1.
  EXPECT_EQ(ReadableOn(0xFFFFFF, 0xFFFFFF, kBodyTextContrast), 0x767676u);  // white on white becomes grey
  EXPECT_NEAR(ContrastRatio(0x000000, 0xFFFFFF), 21.0, 1e-9);
}

TEST(RendererUtilities, PictureHashSeesOnlyItsSamples) {
  std::vector<uint8_t> a(5000, 1), b(5000, 1);
  b[1000] = 9;  // not in the head, the 64 samples or the tail
  // Equal hashes therefore do not prove equal pictures.
  EXPECT_EQ(HashPictureBytes(a), HashPictureBytes(b));
  b[4999] = 9;
  EXPECT_NE(HashPictureBytes(a), HashPictureBytes(b));
  // One zero byte must not hash like no bytes at all.
  EXPECT_NE(HashPictureBytes({}), HashPictureBytes(std::vector<uint8_t>{0}));
}

TEST(RendererUtilities, TextCleanUps) {
  EXPECT_EQ(SqueezeWhitespace(u"  a \t b\n\nc  "), u"a b c");
  EXPECT_EQ(StripMarkdownLinks(u"see [the text](http://x) now"), u"see the text now");
  EXPECT_EQ(StripMarkdownLinks(u"![pic](a.png)"), u"![pic](a.png)");
  // A link inside a code span stays as written, and stripping resumes after the closing backtick.
  EXPECT_EQ(StripMarkdownLinks(u"`[a](b)` [c](d)"), u"`[a](b)` c");
  EXPECT_EQ(FlattenLinksText(u"[a](b)"), u"a (b)");
  EXPECT_EQ(ToLowerText(u"ÀBC"), u"àbc");
}

TEST(RendererUtilities, RunCasing) {
  std::vector<typeset::TextRun> runs(2);
  runs[0].text = u"Hello";
  runs[0].sourceIndex = 0;
  runs[1].text = u" ";
  runs[1].sourceIndex = 1;
  std::vector<LineAtom> atoms(2);
  atoms[0].text = u"Hello";
  atoms[1].text = u" ";
  std::vector<int> values{5, 6};
  auto sameRuns = runs;
  // Works on a copy of the runs but on the shared atoms and values, which the next call needs
  // untouched.
  ApplyRunCaseAndSpacing(0, 0.0, sameRuns, atoms, values);
  EXPECT_EQ(sameRuns, runs);
  EXPECT_EQ(atoms.size(), 2u);

  // Runs, atoms and values are parallel lists, so splitting "Hello" must insert into all three at
  // the same place.
  ApplyRunCaseAndSpacing(1, 0.05, runs, atoms, values);
  ASSERT_EQ(runs.size(), 3u);  // "H", "ELLO" at 0.7, " "
  // The atoms keep the source's letter case; only the run's text turns into capitals.
  EXPECT_EQ(atoms[0].text, u"H");
  EXPECT_EQ(atoms[1].text, u"ello");
  EXPECT_TRUE(atoms[1].capitals);
  EXPECT_FALSE(atoms[0].capitals);
  EXPECT_EQ(values, (std::vector<int>{5, 5, 6}));
  // The blank moves from place 1 to 2, so its tag must be renumbered to keep pointing at its own
  // atom.
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].sourceIndex, int32_t(i));
  EXPECT_EQ(runs[2].tracking, 0.05);
}

TEST(RendererUtilities, MarkersDrawIntoAnImageSurface) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 40);
  cairo_t* cr = cairo_create(surface);
  DrawPlusGlyph(cr, {0, 0, 40, 40}, 0x0000FF);
  // The triangle's box ends at 20, so it cannot cover the pixel at (20, 20) read below.
  DrawTriangleMarker(cr, {0, 0, 20, 20}, 0x00FF00, false);
  // Cairo may hold back drawing until a flush, so this must come before the pixels are read.
  cairo_surface_flush(surface);
  const auto* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const uint32_t centre = *reinterpret_cast<const uint32_t*>(data + 20 * stride + 20 * 4);
  EXPECT_EQ(centre & 0xFFFFFF, 0xFF0000u);  // red, as Cairo stores it
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace blockview
