// Drop-cap letters and their geometry beside the paragraph's first lines.
#include "typeset/pages/DropCapLayout.h"

#include <gtest/gtest.h>

#include "TestFontSet.h"

namespace typeset {
namespace {

TEST(DropCapLayout, SplitDropCapLetter) {
  const std::u16string tail(39, u'x');
  struct Case {
    std::u16string text;
    bool splits;
  } cases[] = {
      {u"A" + tail, true},                        // 40 non-space units
      {u"A" + std::u16string(38, u'x') + u"   \t ", false},  // 39, whatever the spaces
      {u"7" + tail, true},
      {u"\u201C" + tail, false},                  // a quotation mark
      {u"\U0001F600" + tail, false},              // a surrogate pair
      {u"e\u0301" + tail, false},                 // a combining accent
      {u"e\u20F1" + tail, false},                 // the whole block of marks for symbols
      {u"e\u20FF" + tail, false},
      {u"", false},
  };
  for (const Case& c : cases) {
    char16_t letter = u'?';
    std::u16string rest = u"untouched";
    EXPECT_EQ(SplitDropCapLetter(c.text, letter, rest), c.splits) << c.text.size();
    if (c.splits) {
      EXPECT_EQ(letter, c.text[0]);
      EXPECT_EQ(rest, c.text.substr(1));
    } else {
      EXPECT_EQ(letter, u'?');
      EXPECT_EQ(rest, u"untouched");
    }
  }
}

GlyphInfo Box(double xMin, double yMin, double xMax, double yMax) {
  GlyphInfo glyph;
  glyph.xMin = xMin, glyph.yMin = yMin, glyph.xMax = xMax, glyph.yMax = yMax;
  glyph.advance = xMax + 50;
  glyph.unitsPerEm = 1000;
  glyph.capHeight = 700;
  glyph.hasInk = true;
  return glyph;
}

TEST(DropCapLayout, StandardLetterSpansThreeLines) {
  const DropCapLineMetrics metrics{14.85, 7.92, 9.9, 0};
  const DropCapLayout layout = ComputeDropCapLayout(kDropCapPlain, Box(20, 0, 650, 700), metrics);
  EXPECT_FALSE(layout.noGlyph);
  // Worked by hand: the letter is 2 x 14.85 + 7.92 = 37.62 pt from cap top to
  // baseline, a 0.7 cap height makes that 53.742857 pt, and at 0.053742857
  // pt per unit its ink (20 to 650 units) starts on the text edge and ends
  // at 33.858 pt, 4 pt short of the lines beside it.
  EXPECT_NEAR(layout.capDepth, 37.62, 1e-9);
  EXPECT_NEAR(layout.capSize, 53.742857, 1e-6);
  EXPECT_EQ(layout.lineCount, 3);
  EXPECT_NEAR(layout.offsetX, -1.074857, 1e-6);
  EXPECT_NEAR(layout.textIndent, 37.858, 1e-6);
  EXPECT_EQ(layout.rise, 0);
  EXPECT_TRUE(layout.lineIndents.empty());

  // A deep descender spans more lines, never more than 64.
  EXPECT_EQ(ComputeDropCapLayout(kDropCapPlain, Box(0, -300, 500, 700), metrics).lineCount, 4);
  EXPECT_EQ(ComputeDropCapLayout(kDropCapPlain, Box(0, -1e6, 500, 700), metrics).lineCount, 64);
  EXPECT_TRUE(ComputeDropCapLayout(kDropCapPlain, GlyphInfo{}, metrics).noGlyph);
}

TEST(DropCapLayout, RaisedAndFlourish) {
  const DropCapLineMetrics metrics{14.85, 7.92, 9.9, 0};
  const DropCapLayout raised = ComputeDropCapLayout(kDropCapRaised, Box(0, 0, 600, 700), metrics);
  // Worked by hand: 14.85 + 7.92 = 22.77 pt tall, drawn at 32.528571 pt; the
  // advance (650 units, 21.143571 pt) is wider than the ink plus 1 pt
  // (600 units, 19.517143 + 1), and there is no gap.
  EXPECT_NEAR(raised.capDepth, 7.92, 1e-9);
  EXPECT_NEAR(raised.capSize, 32.528571, 1e-6);
  EXPECT_EQ(raised.lineCount, 1);
  EXPECT_NEAR(raised.textIndent, 21.143571, 1e-6);
  EXPECT_NEAR(raised.rise, 12.87, 1e-9);  // a line above the cap top, less the ascent's excess of 1.98

  // A Flourish letter's overhang stops at the margin room; with no room the ink starts at the text edge.
  GlyphInfo swash = Box(-400, 0, 500, 700);
  const DropCapLayout none = ComputeDropCapLayout(kDropCapFlourish, swash, metrics);
  // 400 units of overhang at 0.053742857 pt per unit reach 21.497143 pt left
  // of the glyph origin, past -0.18 x 53.742857 = -9.673714.
  EXPECT_NEAR(none.offsetX, 21.497143, 1e-6);
  const DropCapLayout some = ComputeDropCapLayout(kDropCapFlourish, swash, {14.85, 7.92, 9.9, 10});
  EXPECT_NEAR(some.offsetX, 11.497143, 1e-6);

  // With a profile only the bands a line touches indent it.
  swash.bottom = 0;
  swash.bandHeight = 100;
  swash.rightEdges = {GlyphProfile::kNoInk, GlyphProfile::kNoInk, GlyphProfile::kNoInk, GlyphProfile::kNoInk,
                      GlyphProfile::kNoInk, 500, 500};
  const DropCapLayout profiled = ComputeDropCapLayout(kDropCapFlourish, swash, metrics);
  ASSERT_EQ(profiled.lineIndents.size(), size_t(profiled.lineCount));
  ASSERT_GE(profiled.lineCount, 2);
  EXPECT_GT(profiled.lineIndents[0], 4);
  EXPECT_EQ(profiled.lineIndents[1], 0);
  EXPECT_EQ(profiled.textIndent, profiled.lineIndents[0]);
}

TEST(DropCapLayout, MakeGlyphInfoFromAFace) {
  const FontFace& face = test::SerifFontSet()->Face(kBodyRegular);
  const GlyphInfo info = MakeGlyphInfo(face, face.GlyphIndex('T'));
  EXPECT_TRUE(info.hasInk);
  EXPECT_EQ(info.unitsPerEm, face.Metrics().unitsPerEm);
  EXPECT_EQ(info.rightEdges.size(), 128u);
  EXPECT_FALSE(MakeGlyphInfo(face, face.GlyphIndex(' ')).hasInk);
}

}  // namespace
}  // namespace typeset
