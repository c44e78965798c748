// The first-fit breaker, protrusion factors and line justification.
#include "typeset/compose/LineBreaking.h"

#include <gtest/gtest.h>

#include "LineItems.h"

namespace typeset {
namespace {

using test::LineItems;
using test::Width;

JustificationParams Ragged() { return {}; }
JustificationParams Justified() {
  JustificationParams params;
  params.justified = true;
  return params;
}

TEST(BreakLinesGreedy, EmptyParagraphIsOneHardRange) {
  EXPECT_EQ(BreakLinesGreedy({}, {}, Ragged(), Width(100)), (std::vector<LineRange>{{0, 0, 0, false, true}}));
}

TEST(BreakLinesGreedy, BreaksAtSpacesAndCutsOverwideWords) {
  // "aaa bbb" at 25 pt: the space ends the first line and is skipped.
  EXPECT_EQ(BreakLinesGreedy(LineItems(u"aaa bbb"), {}, Ragged(), Width(25)),
            (std::vector<LineRange>{{0, 3, 4, false, false}, {4, 7, 7, false, true}}));
  // A word wider than the line is cut before the first letter that does not
  // fit; a line always takes one item.
  EXPECT_EQ(BreakLinesGreedy(LineItems(u"aaaaaaaaaa"), {}, Ragged(), Width(22)),
            (std::vector<LineRange>{{0, 4, 4, false, false}, {4, 8, 8, false, false}, {8, 10, 10, false, true}}));
  EXPECT_EQ(BreakLinesGreedy(LineItems(u"aa"), {}, Ragged(), Width(1)).size(), 2u);
}

TEST(BreakLinesGreedy, HyphenOnlyWhereTheHyphenFits) {
  std::u16string text = u"aaa|aaaa";
  const std::vector<bool> bits = test::HyphenMarks(text);
  // 15 pt of letters and a 2 pt hyphen: fits 17, not 16.
  EXPECT_TRUE(BreakLinesGreedy(LineItems(text), bits, Ragged(), Width(17))[0].hyphenated);
  EXPECT_FALSE(BreakLinesGreedy(LineItems(text), bits, Ragged(), Width(16))[0].hyphenated);
  // With protrusion only a quarter of the hyphen has to fit.
  JustificationParams hanging;
  hanging.protrusion = true;
  const auto lines = BreakLinesGreedy(LineItems(text), bits, hanging, Width(15.6));
  EXPECT_TRUE(lines[0].hyphenated);
  EXPECT_EQ(lines[0].end, 3u);
}

TEST(BreakLinesGreedy, SoftHyphensStayAndExplicitHyphensAddNothing) {
  const auto soft = BreakLinesGreedy(LineItems(u"aaa\u00ADbbbb"), {}, Ragged(), Width(22));
  ASSERT_EQ(soft.size(), 2u);
  EXPECT_EQ(soft[0], (LineRange{0, 4, 4, true, false}));  // the soft hyphen ends the line
  for (const char16_t dash : {u'-', u'\u2013', u'\u2014', u'/'}) {
    const auto lines = BreakLinesGreedy(LineItems(std::u16string(u"aaa") + dash + u"bbbb"), {}, Ragged(), Width(22));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (LineRange{0, 4, 4, false, false})) << int(dash);
  }
}

TEST(BreakLinesGreedy, HyphenationZoneEndsAtTheSpace) {
  // "aaaaaaaaa aa|aaaaa" at 62 pt: a hyphen fits after "aa" (45 + 3 + 10 + 2),
  // but ending at the space leaves 62 - 45 = 17 pt, below the zone.
  std::u16string text = u"aaaaaaaaa aa|aaaaa";
  const std::vector<bool> bits = test::HyphenMarks(text);
  EXPECT_TRUE(BreakLinesGreedy(LineItems(text), bits, Ragged(), Width(62))[0].hyphenated);
  JustificationParams zoned;
  zoned.hyphenationZone = 20;
  EXPECT_EQ(BreakLinesGreedy(LineItems(text), bits, zoned, Width(62))[0], (LineRange{0, 9, 10, false, false}));
  zoned.hyphenationZone = 15;
  EXPECT_TRUE(BreakLinesGreedy(LineItems(text), bits, zoned, Width(62))[0].hyphenated);
}

TEST(BreakLinesGreedy, LineSeparatorForcesAHardBreakAndAnEmptyLastLine) {
  EXPECT_EQ(BreakLinesGreedy(LineItems(u"ab\u2028cd"), {}, Ragged(), Width(100)),
            (std::vector<LineRange>{{0, 3, 3, false, true}, {3, 5, 5, false, true}}));
  EXPECT_EQ(BreakLinesGreedy(LineItems(u"ab\u2028"), {}, Ragged(), Width(100)),
            (std::vector<LineRange>{{0, 3, 3, false, true}, {3, 3, 3, false, true}}));
}

TEST(BreakLinesGreedy, ConsecutiveHyphensAreLimited) {
  std::u16string text = u"aa|aa|aa|aa|aa|aa|aa|aa|aa|aa";
  const std::vector<bool> bits = test::HyphenMarks(text);
  JustificationParams params;
  params.maxConsecutiveHyphens = 2;
  const auto lines = BreakLinesGreedy(LineItems(text), bits, params, Width(22));
  int run = 0, longest = 0;
  for (const auto& line : lines) longest = std::max(longest, run = line.hyphenated ? run + 1 : 0);
  EXPECT_EQ(longest, 2);
}

TEST(ProtrusionFactors, Table) {
  EXPECT_EQ(ProtrusionFactors(u'.'), (std::pair<double, double>{0, 1.0}));
  EXPECT_EQ(ProtrusionFactors(0x201C), (std::pair<double, double>{1.0, 1.0}));
  EXPECT_EQ(ProtrusionFactors(u'('), (std::pair<double, double>{0.1, 0}));
  EXPECT_EQ(ProtrusionFactors(0x2014), (std::pair<double, double>{0.5, 0.5}));
  EXPECT_EQ(ProtrusionFactors(u'T'), (std::pair<double, double>{0.05, 0.05}));
  EXPECT_EQ(ProtrusionFactors(u'o'), (std::pair<double, double>{0.03, 0.03}));
  EXPECT_EQ(ProtrusionFactors(u'x'), (std::pair<double, double>{0, 0}));
}

struct Distributed {
  std::vector<double> extra, scale;
};

Distributed Distribute(const std::vector<ShapedItem>& items, double amount, const JustificationParams& params) {
  std::vector<size_t> spaces;
  for (size_t i = 0; i < items.size(); ++i) {
    if (IsBreakingSpace(items[i].codePoint)) spaces.push_back(i);
  }
  Distributed d{std::vector<double>(items.size(), 0), std::vector<double>(items.size(), 1)};
  DistributeJustification(items.data(), items.size(), spaces, amount, params, d.extra, d.scale);
  return d;
}

TEST(DistributeJustification, SpacesFirstThenTheRestEvenly) {
  const auto items = LineItems(u"a b c");
  const auto filled = Distribute(items, 2, Justified()).extra;
  EXPECT_EQ(filled[0], 0);
  EXPECT_NEAR(filled[1], 1.0, 1e-12);
  EXPECT_NEAR(filled[3], 1.0, 1e-12);
  // Beyond 2 x 0.99 pt the remainder is spread evenly over all spaces.
  const auto far = Distribute(items, 4, Justified()).extra;
  EXPECT_NEAR(far[1], 2.0, 1e-12);
  EXPECT_NEAR(far[3], 2.0, 1e-12);
  // Shrinking stops at 0.8 of the space width: 2 x 0.6 pt at most.
  const auto shrunk = Distribute(items, -3, Justified()).extra;
  EXPECT_NEAR(shrunk[1], -0.6, 1e-12);
  EXPECT_NEAR(shrunk[3], -0.6, 1e-12);
  // Rigid spaces take no share of the capacity but do take the remainder.
  auto rigid = LineItems(u"a\u2009b");
  EXPECT_NEAR(Distribute(rigid, 2, Justified()).extra[1], 2.0, 1e-12);
  EXPECT_EQ(Distribute(rigid, -2, Justified()).extra[1], 0);
}

TEST(DistributeJustification, LetterSpacingThenExpansion) {
  JustificationParams params = Justified();
  params.trackingMax = 0.1;     // 0.3 pt per letter but the last
  params.expansionMax = 1.02;   // 0.1 pt per letter
  const auto items = LineItems(u"abc");
  const Distributed d = Distribute(items, 0.9, params);
  EXPECT_NEAR(d.extra[0], 0.3, 1e-12);
  EXPECT_NEAR(d.extra[1], 0.3, 1e-12);
  EXPECT_EQ(d.extra[2], 0);
  EXPECT_NEAR(d.scale[0], (0.1 + 5) / 5, 1e-12);
  EXPECT_NEAR(d.scale[2], (0.1 + 5) / 5, 1e-12);
  // Nothing can shrink with the default parameters: a line without spaces
  // stays too long.
  const Distributed none = Distribute(items, -2, Justified());
  EXPECT_EQ(none.extra, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(none.scale, (std::vector<double>{1, 1, 1}));
}

}  // namespace
}  // namespace typeset
