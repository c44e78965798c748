// The compose cache and the conversion of composed pieces to atoms.
#include <cmath>

#include "BlockViewTestSupport.h"

namespace blockview {
namespace {

using test::RendererTest;

// Feeds short lists of runs to the renderer's composing step, which returns shared rows held in
// composeCache, and then checks how such rows become atoms at pixel places. The runs alternate
// words and single spaces and are tagged with their index; the text of the attached book is not
// what gets composed. Cache tests compare the returned pointers, so equality means the same entry
// and not merely equal content. The last tests lay out structure and heading lines directly.
std::vector<typeset::TextRun> Runs(int count, const std::u16string& word = u"word") {
  std::vector<typeset::TextRun> runs;
  for (int i = 0; i < count; ++i) {
    typeset::TextRun run;
    run.text = i % 2 ? u" " : word;
    run.size = 11;
    run.sourceIndex = i;
    runs.push_back(run);
  }
  return runs;
}

// The default of 300 keeps the short lists on one row; the 80 passed further down forces line
// breaks.
typeset::ComposeOptions Options(double measure = 300) {
  typeset::ComposeOptions options;
  options.measure = measure;
  return options;
}

TEST_F(RendererTest, CompositionsDifferingOnlyInTagsShareAnEntry) {
  BookData book = test::MakeBook({{u"x"}});
  Attach(book);
  auto runs = Runs(3);
  const auto first = R().ComposeAtomRows(runs, Options());
  // Tags go from 0, 1, 2 to 10, 11, 12 while text, size and options stay, so the tag must not be
  // part of the cache key.
  for (auto& run : runs) run.sourceIndex += 10;
  EXPECT_EQ(R().ComposeAtomRows(runs, Options()), first);
  EXPECT_EQ(R().composeCache.size(), 1u);
  auto changed = Options();
  changed.justification.spaceMax = 1.5;
  EXPECT_NE(R().ComposeAtomRows(runs, changed), first);
  runs[0].size = 12;
  EXPECT_NE(R().ComposeAtomRows(runs, Options()), first);
  // The entries are the first composition, the one with wider spaces and the one with a size of
  // 12.
  EXPECT_EQ(R().composeCache.size(), 3u);
}

TEST_F(RendererTest, ComposeCacheIsEmptiedOnlyWhenTheRunLimitWouldBePassed) {
  BookData book = test::MakeBook({{u"x"}});
  Attach(book);
  R().ComposeAtomRows(Runs(3), Options());
  // Sets the count by hand so that the limit is reached without composing that many runs. Five
  // more runs land exactly on the limit, which is still allowed, so both entries stay.
  R().composeCacheItemCount = CBlockRenderer::kComposeCacheRunLimit - 5;
  R().ComposeAtomRows(Runs(5, u"exact"), Options());
  EXPECT_EQ(R().composeCacheItemCount, CBlockRenderer::kComposeCacheRunLimit);
  EXPECT_EQ(R().composeCache.size(), 2u);

  // One run fewer to spare: limit - 4 + 5 is one over, so the cache is emptied first and then
  // counts only the five new runs.
  R().composeCacheItemCount = CBlockRenderer::kComposeCacheRunLimit - 4;
  R().ComposeAtomRows(Runs(5, u"over"), Options());
  EXPECT_EQ(R().composeCacheItemCount, 5u);
  EXPECT_EQ(R().composeCache.size(), 1u);
}

TEST_F(RendererTest, RunBrokenOverTwoLinesGivesTwoSplitPieces) {
  BookData book = test::MakeBook({{u"x"}});
  Attach(book);
  // All the text is one run, so each row can hold just one piece of it.
  std::vector<typeset::TextRun> runs(1);
  runs[0].text = u"alpha beta gamma delta epsilon zeta eta theta";
  runs[0].size = 11;
  const auto rows = R().ComposeAtomRows(runs, Options(80));
  ASSERT_GT(rows->size(), 1u);
  std::u16string joined;
  for (size_t r = 0; r < rows->size(); ++r) {
    const auto row = rows->Row(r);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_TRUE(row[0].split);
    EXPECT_FALSE(rows->TextOf(row[0]).empty());
    // The extra position is the end of the last glyph, which gives the piece its width.
    EXPECT_EQ(rows->PositionsOf(row[0]).size(), rows->GlyphsOf(row[0]).size() + 1);
    joined += rows->TextOf(row[0]);
  }
  EXPECT_EQ(joined.substr(0, 5), u"alpha");
  const auto single = R().ComposeAtomRows(Runs(1), Options());
  ASSERT_EQ(single->size(), 1u);
  EXPECT_FALSE(single->Row(0)[0].split);
  // An unbroken piece stores no text of its own, because it is the whole of its run's text.
  EXPECT_TRUE(single->TextOf(single->Row(0)[0]).empty());
}

TEST_F(RendererTest, AtomsCarryGlyphsWithRoundedPositions) {
  BookData book = test::MakeBook({{u"x"}});
  Attach(book);
  const auto runs = Runs(1, u"Quillfern");
  const auto rows = R().ComposeAtomRows(runs, Options());
  std::vector<LineAtom> templates(1);
  std::vector<const ScreenFont*> fonts{R().GetSizedFont(15, 0)};
  LayoutLine line;
  R().AtomRowToLine(*rows, 0, runs, templates, fonts, 100, 40, 20, line);
  ASSERT_EQ(line.atoms.size(), 1u);
  const LineAtom& atom = line.atoms[0];
  ASSERT_EQ(line.GlyphsOf(atom).size(), 9u);
  int32_t sum = 0;
  for (const AtomGlyph& g : line.GlyphsOf(atom)) sum += g.advance;
  // Advances are whole pixels, yet their sum must reach the rounded end of the word. Three glyphs
  // of 5.4 pixels end at 5.4, 10.8 and 16.2, rounded to 5, 11 and 16, giving advances 5, 6 and 5;
  // rounding each width alone would give 15 and let the error grow.
  EXPECT_EQ(atom.rectangle.left + sum, 100 + int32_t(std::lround(R().BodyPixelsPerPoint() * rows->PositionsOf(rows->Row(0)[0]).back())));
  EXPECT_EQ(atom.fontHandle, fonts[0]->handle);
  EXPECT_EQ(atom.rectangle.top, 40);
  EXPECT_EQ(atom.rectangle.bottom, 60);
}

TEST_F(RendererTest, StructureLineIsOneCentredRowOrARule) {
  BookData book = test::MakeBook({{u"x"}});
  Attach(book);
  model::BlockStructureLook look;
  look.sceneMark = true;
  look.markText = u"* * *";
  const LayoutLine line = R().LayoutStructureLine(look, 0, 100, 600);
  ASSERT_FALSE(line.atoms.empty());
  // A mark set from the left edge instead of centred in the 600 would fail this bound.
  EXPECT_GT(line.atoms.front().rectangle.left, 200);
  // The mark text is still set, so this also shows that the ornament takes precedence over it.
  look.markIsOrnament = true;
  const LayoutLine rule = R().LayoutStructureLine(look, 0, 100, 600);
  EXPECT_TRUE(rule.rule);
  EXPECT_EQ(rule.ruleEndX - rule.ruleStartX, 90);  // 0.15 of the width
  EXPECT_TRUE(rule.atoms.empty());
}

TEST_F(RendererTest, HeadingLinesSkipBlankLinesWithoutAGap) {
  BookData book = test::MakeBook({{u"x"}});
  Attach(book);
  const auto rows = R().LayoutHeadingLines(u"One\n\n\nTwo", 1, 10, 50, 600);
  // The three line breaks enclose two blank lines, which must yield neither rows nor extra height.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].rectangle.top, rows[0].rectangle.bottom);
  EXPECT_EQ(rows[0].paragraphStyle, 1);
}

}  // namespace
}  // namespace blockview
