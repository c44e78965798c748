// Line-break items and the Knuth-Plass breaker with its three passes.
#include "typeset/compose/KnuthPlass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LineItems.h"

namespace typeset {
namespace {

using test::LineItems;
using test::Width;

JustificationParams Justified() {
  JustificationParams params;
  params.justified = true;
  return params;
}

struct Built {
  std::vector<LineBreakItem> items;
  std::vector<size_t> map;
};

Built Build(const std::vector<ShapedItem>& shaped, const std::vector<bool>& bits, const JustificationParams& params) {
  Built built;
  BuildLineBreakItems(shaped, bits, {}, params, built.items, built.map);
  return built;
}

// The breaks a pass allows, as "kind:penalty@shaped index".
std::string Penalties(const Built& built) {
  std::string out;
  for (size_t i = 0; i < built.items.size(); ++i) {
    if (built.items[i].kind != kPenalty) continue;
    out += std::to_string(int(built.items[i].penalty)) + (built.items[i].flagged ? "f" : "") + "@" +
           std::to_string(built.map[i]) + " ";
  }
  return out;
}

TEST(LineBreakItems, BreaksOfferedInsideAndBetweenWords) {
  std::u16string text = u"wel|come well-known a\u2013b a/b c\u00ADd ";
  const std::vector<bool> bits = test::HyphenMarks(text);
  const Built built = Build(LineItems(text), bits, Justified());
  // Pattern hyphen 275 (flagged, hyphen width), explicit hyphen 50 (flagged,
  // nothing added), dash and slash 0, soft hyphen 275 after itself; no break
  // after a box followed by a space, nor after the last item.
  EXPECT_EQ(Penalties(built), "275f@3 50f@13 0@21 0@25 275f@29 -10000@31 ");
  EXPECT_EQ(built.items[0].kind, kBox);
  size_t softHyphen = 0;
  for (size_t i = 0; i < built.items.size(); ++i) {
    if (built.items[i].kind == kPenalty && built.map[i] == 29) softHyphen = i;
  }
  EXPECT_EQ(built.items[softHyphen].width, 2);  // the hyphen of the letter before it
  EXPECT_TRUE(built.items[softHyphen].hyphenationPoint);
}

TEST(LineBreakItems, RaggedGluesAroundEveryBreak) {
  JustificationParams ragged;
  ragged.raggedStretch = 24;
  const Built built = Build(LineItems(u"a b"), {}, ragged);
  ASSERT_EQ(built.items.size(), 7u);  // box, glue, penalty, glue, box, end glue, end penalty
  EXPECT_EQ(built.items[1].stretch[0], 24);
  EXPECT_EQ(built.items[3].stretch[0], -24);
  EXPECT_EQ(built.items[3].width, 3);
}

// A box stands for the glyphs between two breaks, yet every item records the
// totals before it added one glyph at a time, as with a box per glyph: the
// last bits of those sums decide close breaks.
TEST(LineBreakItems, BoxesSpanWordsWithTotalsAddedGlyphByGlyph) {
  std::u16string text = u"We|ll-known gly|phs\u00ADin a\u2013b line, set tight.";
  const std::vector<bool> bits = test::HyphenMarks(text);
  std::vector<ShapedItem> shaped = LineItems(text);
  for (size_t i = 0; i < shaped.size(); ++i) shaped[i].advance *= 1 + double(i) / 97;  // sums that round
  JustificationParams params = Justified();
  params.trackingMin = -0.02;
  params.trackingMax = 0.05;
  params.expansionMin = 0.97;
  params.expansionMax = 1.03;
  const Built built = Build(shaped, bits, params);

  struct Sums {
    double width = 0;
    std::array<double, 3> stretch{}, shrink{};
  };
  std::vector<Sums> before(shaped.size() + 1);  // before[i]: of the shaped items before i
  std::vector<double> least(shaped.size());     // a glyph's width with all its shrink taken
  for (size_t i = 0; i < shaped.size(); ++i) {
    const ShapedItem& g = shaped[i];
    Sums sums = before[i];
    if (g.codePoint == u' ') {
      sums.width += g.advance;
      sums.stretch[0] += (params.spaceMax - params.spaceNormal) * g.spaceWidth;
      sums.shrink[0] += (params.spaceNormal - params.spaceMin) * g.spaceWidth;
    } else if (g.codePoint != 0xAD) {
      const double a = g.advance / params.expansionNormal;
      const std::array<double, 3> shrink{0, (params.trackingNormal - params.trackingMin) * g.spaceWidth,
                                         (params.expansionNormal - params.expansionMin) * a};
      sums.width += g.advance;
      sums.stretch[1] += (params.trackingMax - params.trackingNormal) * g.spaceWidth;
      sums.stretch[2] += (params.expansionMax - params.expansionNormal) * a;
      sums.shrink[1] += shrink[1];
      sums.shrink[2] += shrink[2];
      least[i] = g.advance - (shrink[0] + shrink[1] + shrink[2]);
    }
    before[i + 1] = sums;
  }

  std::vector<uint32_t> boxes;
  for (size_t i = 0; i + 1 < built.items.size(); ++i) {  // the last item follows the closing glue
    const LineBreakItem& item = built.items[i];
    const Sums& sums = before[built.map[i]];
    EXPECT_EQ(item.totalWidth, sums.width) << i;
    EXPECT_EQ(item.totalStretch, sums.stretch) << i;
    EXPECT_EQ(item.totalShrink, sums.shrink) << i;
    if (item.kind != kBox) continue;
    boxes.push_back(item.glyphs);
    double leastWidth = 0;
    for (size_t g = built.map[i]; g < built.map[i] + item.glyphs; ++g) leastWidth += least[g];
    EXPECT_EQ(item.leastWidth, leastWidth) << i;
  }
  // We|ll-|known gly|phs|in a-|b line, set tight.
  EXPECT_EQ(boxes, (std::vector<uint32_t>{2, 3, 5, 3, 3, 2, 2, 1, 5, 3, 6}));
}

TEST(KnuthPlass, EmptyParagraphIsOneHardRange) {
  EXPECT_EQ(BreakParagraphLines({}, {}, Justified(), Width(100), true),
            (std::vector<LineRange>{{0, 0, 0, false, true}}));
}

// "aaaa aaaa aaaa" at 48 pt can only be set with a first line stretched by a
// ratio of 5.05: the first pass (2.5) fails and the second (12) sets it.
TEST(KnuthPlass, LooseParagraphNeedsTheSecondPass) {
  const auto shaped = LineItems(u"aaaa aaaa aaaa");
  const Built built = Build(shaped, {}, Justified());
  std::vector<LineRange> lines;
  EXPECT_FALSE(KnuthPlassBreaker::Break(built.items, built.map, shaped, Justified(), Width(48), 2.5, false, lines));
  ASSERT_TRUE(KnuthPlassBreaker::Break(built.items, built.map, shaped, Justified(), Width(48), 12, false, lines));
  const std::vector<LineRange> expected{{0, 9, 10, false, false}, {10, 14, 14, false, true}};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(BreakParagraphLines(shaped, {}, Justified(), Width(48), true), expected);

  bool feasible = false;
  EXPECT_NEAR(AdjustmentRatio(48 - 43, {0.99, 0, 0}, {0.6, 0, 0}, &feasible), 5 / 0.99, 1e-9);
  EXPECT_TRUE(feasible);
  AdjustmentRatio(-2, {0.99, 0, 0}, {0.6, 0, 0}, &feasible);
  EXPECT_FALSE(feasible);  // more shrink than the space allows
}

// With 1.5 pt of stretch per space, "aaaa aaaa" (43 pt) stretched to
// 46.75 pt has a ratio of exactly 2.5, the first pass's tolerance: a line just
// wider is set, one a hair wider needs the second pass.
TEST(KnuthPlass, RatioExactlyAtTheToleranceIsAccepted) {
  JustificationParams params = Justified();
  params.spaceMax = 1.5;
  const auto shaped = LineItems(u"aaaa aaaa aaaa");
  const Built built = Build(shaped, {}, params);
  std::vector<LineRange> lines;
  for (const auto& [width, fits] : {std::pair{46.75, true}, {46.7500001, false}, {46.7499999, true}}) {
    EXPECT_EQ(KnuthPlassBreaker::Break(built.items, built.map, shaped, params, Width(width), 2.5, false, lines), fits)
        << width;
  }
  bool feasible = false;
  EXPECT_EQ(AdjustmentRatio(46.75 - 43, {1.5, 0, 0}, {0.6, 0, 0}, &feasible), 2.5);
}

// A line's last letter gets no letter-spacing, so it has none to give up:
// "aaaa aaaa" (43 pt) shrinks by 0.3 pt in each of its other seven letters.
TEST(KnuthPlass, LastLetterOfALineDoesNotShrink) {
  JustificationParams params = Justified();
  params.trackingMin = -0.1;  // 0.3 pt per letter
  params.spaceMin = 1;        // spaces keep their width
  const auto shaped = LineItems(u"aaaa aaaa");
  EXPECT_EQ(BreakParagraphLines(shaped, {}, params, Width(40.9), true),
            (std::vector<LineRange>{{0, 9, 9, false, true}}));
  EXPECT_EQ(BreakParagraphLines(shaped, {}, params, Width(40.8), true),
            (std::vector<LineRange>{{0, 4, 5, false, false}, {5, 9, 9, false, true}}));
}

TEST(KnuthPlass, JustifiedLinesEndTheParagraphAtTheLastGlue) {
  const auto shaped = LineItems(u"aa bb cc dd ee ff gg hh");
  const auto lines = BreakParagraphLines(shaped, {}, Justified(), Width(40), true);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(lines.back().hardBreak);
  EXPECT_EQ(lines.back().end, shaped.size());
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_FALSE(lines[i].hardBreak);
}

TEST(KnuthPlass, OverwideWordIsCutOnlyWhenAllowed) {
  const auto shaped = LineItems(u"aa aaaaaaaaaa bb");
  // Off: the infinite pass puts the word overfull on a line of its own.
  EXPECT_EQ(BreakParagraphLines(shaped, {}, Justified(), Width(22), false),
            (std::vector<LineRange>{{0, 2, 3, false, false}, {3, 13, 14, false, false}, {14, 16, 16, false, true}}));
  // On: it is cut between letters, no line wider than 22 pt.
  const auto cut = BreakParagraphLines(shaped, {}, Justified(), Width(22), true);
  EXPECT_GT(cut.size(), 3u);
  for (const auto& line : cut) EXPECT_LE((line.end - line.start) * 5, 22u);
  for (const auto& line : cut) EXPECT_FALSE(line.hyphenated);
}

TEST(KnuthPlass, SoftHyphenBreaksAfterItselfWithTheLettersHyphen) {
  const auto shaped = LineItems(u"aaaaa\u00ADbbbbb ccc");
  const auto lines = BreakParagraphLines(shaped, {}, Justified(), Width(27), true);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (LineRange{0, 6, 6, true, false}));  // the soft hyphen ends the line
}

TEST(KnuthPlass, LineSeparatorIsAHardBreakOfNoWidth) {
  const auto shaped = LineItems(u"aa\u2028bb");
  EXPECT_EQ(BreakParagraphLines(shaped, {}, Justified(), Width(100), true),
            (std::vector<LineRange>{{0, 3, 3, false, true}, {3, 5, 5, false, true}}));
  const auto trailing = LineItems(u"aa\u2028");
  EXPECT_EQ(BreakParagraphLines(trailing, {}, Justified(), Width(100), true),
            (std::vector<LineRange>{{0, 3, 3, false, true}, {3, 3, 3, false, true}}));
}

// Longest run of hyphenated lines, for a paragraph that hyphenation pays for.
int LongestHyphenRun(uint32_t limit) {
  std::u16string text;
  for (int w = 0; w < 14; ++w) text += u"aa|aa|aa|aa|aa ";
  const std::vector<bool> bits = test::HyphenMarks(text);
  JustificationParams params;
  params.hyphenPenalty = -3000;  // make hyphens worth having
  params.maxConsecutiveHyphens = limit;
  params.raggedStretch = 24;
  int run = 0, longest = 0;
  for (const auto& line : BreakParagraphLines(LineItems(text), bits, params, Width(37), false)) {
    longest = std::max(longest, run = line.hyphenated ? run + 1 : 0);
  }
  return longest;
}

TEST(KnuthPlass, ConsecutiveHyphensAreLimited) {
  EXPECT_EQ(LongestHyphenRun(3), 3);
  EXPECT_GT(LongestHyphenRun(0), 3);
}

TEST(KnuthPlass, HyphenationZoneRefusesHyphensNearTheLastSpace) {
  // At 62 pt the first line could end after "aaaaaaaaa" with 17 pt left.
  std::u16string text = u"aaaaaaaaa aa|aaaaa bb";
  const std::vector<bool> bits = test::HyphenMarks(text);
  JustificationParams params;
  params.hyphenPenalty = -3000;
  params.raggedStretch = 24;
  EXPECT_TRUE(BreakParagraphLines(LineItems(text), bits, params, Width(62), false)[0].hyphenated);
  params.hyphenationZone = 20;
  EXPECT_FALSE(BreakParagraphLines(LineItems(text), bits, params, Width(62), false)[0].hyphenated);
}

TEST(MakeLineRanges, RangesSkipTheSpacesAroundBreaks) {
  const auto shaped = LineItems(u"ab  cd");
  Built built;
  BuildLineBreakItems(shaped, {}, {}, Justified(), built.items, built.map);
  // Break at the first glue (shaped index 2).
  size_t glue = 0;
  while (built.items[glue].kind != kGlue) ++glue;
  EXPECT_EQ(MakeLineRanges(built.items, built.map, shaped, {glue, built.items.size() - 1}),
            (std::vector<LineRange>{{0, 2, 4, false, false}, {4, 6, 6, false, true}}));
  EXPECT_EQ(MakeLineRanges(built.items, built.map, shaped, {}), (std::vector<LineRange>{{0, 6, 6, false, true}}));
}

}  // namespace
}  // namespace typeset
