// Small-capital runs and the lead-in word count.
#include "typeset/compose/SmallCaps.h"

#include <gtest/gtest.h>

#include "TestFontSet.h"

namespace typeset {
namespace {

TEST(SmallCaps, UpperCaseTable) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {'a', 'A'},       {'z', 'Z'},       {0xE9, 0xC9},     {0xF7, 0},        {0xFF, 0x178},
      {0x131, 'I'},     {0x17F, 'S'},     {0x3B1, 0x391},   {0x3C2, 0x3A3},   {0x430, 0x410},
      {0x451, 0x401},   {0x101, 0x100},   {0x100, 0},       {0x13A, 0x139},   {0x139, 0},
      {0x17E, 0x17D},   {'A', 0},         {0xDF, 0},        {0xB5, 0},        {'7', 0},
  };
  for (const auto& [c, upper] : cases) EXPECT_EQ(SmallCapsUpper(c), upper) << std::hex << c;
}

TEST(SmallCaps, ChapterIsACapitalAndSmallCapitals) {
  const auto pieces = SplitRunForSmallCaps(u"Chapter", 7, 20, 0.05, 0.7);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], (TextRun{u"C", 7, 20, 0, 0.05}));
  EXPECT_EQ(pieces[1], (TextRun{u"HAPTER", 7, 14, 0, 0.05}));
}

TEST(SmallCaps, OnlyLowerCaseLettersShrink) {
  const auto pieces = SplitRunForSmallCaps(u"ab12C\u00DFe\u0301!", 0, 10, 0, 0.5);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].text, u"AB");
  EXPECT_EQ(pieces[0].size, 5);
  EXPECT_EQ(pieces[1].text, u"12C\u00DF");  // digits, capitals and sharp s keep their size
  EXPECT_EQ(pieces[1].size, 10);
  EXPECT_EQ(pieces[2].text, u"E\u0301");  // the accent stays with its small letter
  EXPECT_EQ(pieces[2].size, 5);
  EXPECT_EQ(pieces[3].text, u"!");
}

TEST(SmallCaps, LeadWordsAndTheirSpaces) {
  const std::vector<TextRun> runs{{u"Chapter", 0, 20, 10, 0}, {u" ", 0, 20, 11, 0}, {u"one", 0, 20, 12, 0},
                                  {u" ", 0, 20, 13, 0},      {u"two", 0, 20, 14, 0}};
  std::vector<size_t> map;
  const auto out = ApplySmallCapsToLeadWords(runs, 2, 0.1, 0.7, map);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], (TextRun{u"C", 0, 20, 10, 0.1}));
  EXPECT_EQ(out[1], (TextRun{u"HAPTER", 0, 14, 10, 0.1}));
  EXPECT_EQ(out[2], (TextRun{u" ", 0, 20, 11, 0.1}));  // the space keeps its text, takes the tracking
  EXPECT_EQ(out[3], (TextRun{u"ONE", 0, 14, 12, 0.1}));
  EXPECT_EQ(out[4], (TextRun{u" ", 0, 20, 13, 0}));  // after the lead-in: unchanged
  EXPECT_EQ(out[5], runs[4]);
  EXPECT_EQ(map, (std::vector<size_t>{0, 0, 1, 2, 3, 4}));
}

std::vector<TextRun> Words(int count) {
  std::vector<TextRun> runs;
  for (int i = 0; i < count; ++i) {
    if (i) runs.push_back({u" ", 0, 12, 0, 0});
    runs.push_back({u"mmmm", 0, 12, 0, 0});
  }
  return runs;
}

// Width of the first line when it holds the first n words, set plain or as
// small capitals.
double FirstLineWidth(int n, bool smallCaps) {
  std::vector<TextRun> runs = Words(n);
  std::vector<size_t> map;
  if (smallCaps) runs = ApplySmallCapsToLeadWords(runs, uint64_t(n), 0, 0.7, map);
  ComposeOptions wide;
  wide.measure = 10000;
  ShapingCache cache;
  return ComposeParagraph(*test::SerifFontSet(), cache, runs, wide).lines[0].naturalWidth;
}

// "mmmm" is narrower as small capitals (M at 0.7 of the size) than as it is.
TEST(SmallCaps, LeadInCountsTheWordsThatFitOnceConverted) {
  const double measure = FirstLineWidth(5, true) + 0.5;
  ASSERT_LT(FirstLineWidth(4, false), measure);
  ASSERT_GT(FirstLineWidth(5, false), measure);
  ASSERT_GT(FirstLineWidth(6, true), measure);
  ComposeOptions options;
  options.measure = measure;
  ShapingCache cache;
  EXPECT_EQ(CountLeadInWordsThatFit(Words(9), options, *test::SerifFontSet(), 0, 0.7, &cache), 5u);
  EXPECT_EQ(CountLeadInWordsThatFit(Words(1), options, *test::SerifFontSet(), 0, 0.7, nullptr), 1u);
  EXPECT_EQ(CountLeadInWordsThatFit({{u"  ", 0, 12, 0, 0}}, options, *test::SerifFontSet(), 0, 0.7, nullptr), 0u);
  EXPECT_EQ(CountLeadInWordsThatFit({}, options, *test::SerifFontSet(), 0, 0.7, nullptr), 0u);
}

}  // namespace
}  // namespace typeset
