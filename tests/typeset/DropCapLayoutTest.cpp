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
  EXPECT_NEAR(layout.capDepth, 37.62, 1e-9);
  EXPECT_NEAR(layout.capSize, 37.62 / 0.7, 1e-9);
  EXPECT_EQ(layout.lineCount, 3);
  EXPECT_NEAR(layout.offsetX, -20 * layout.capSize / 1000, 1e-9);
  EXPECT_NEAR(layout.textIndent, 630 * layout.capSize / 1000 + 4, 1e-9);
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
  EXPECT_NEAR(raised.capDepth, 7.92, 1e-9);
  EXPECT_EQ(raised.lineCount, 1);
  EXPECT_NEAR(raised.textIndent, 650 * raised.capSize / 1000, 1e-9);  // advance, no gap
  EXPECT_NEAR(raised.rise, 14.85 - 1.98, 1e-9);  // a line above the cap top, less the ascent's excess

  // A Flourish letter's overhang stops at the margin room; with no room the ink starts at the text edge.
  GlyphInfo swash = Box(-400, 0, 500, 700);
  const DropCapLayout none = ComputeDropCapLayout(kDropCapFlourish, swash, metrics);
  EXPECT_NEAR(none.offsetX + swash.xMin * none.capSize / 1000, 0, 1e-9);
  const DropCapLayout some = ComputeDropCapLayout(kDropCapFlourish, swash, {14.85, 7.92, 9.9, 10});
  EXPECT_NEAR(some.offsetX + swash.xMin * some.capSize / 1000, -10, 1e-9);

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
