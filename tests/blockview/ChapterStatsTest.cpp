// Chapter statistics and the repaint each kind of change asks for.
#include "BlockViewTestSupport.h"

namespace blockview {
namespace {

using test::RendererTest;

BookData ThreeChapters() {
  return test::MakeBook({{u"# One", kStructureChapter},
                         {u"first chapter words here"},
                         {u"# Two", kStructureChapter},
                         {u"second chapter"},
                         {u"## A heading"},
                         {u"# Three", kStructureChapter},
                         {u"third chapter text"}});
}

TEST_F(RendererTest, ChapterStatsCountEachChapter) {
  BookData book = ThreeChapters();
  Attach(book);
  R().Reflow();
  const ChapterStatsData& stats = R().chapterStats;
  ASSERT_EQ(stats.entries.size(), 3u);
  EXPECT_EQ(stats.entries[1].blockId, 3u);
  EXPECT_EQ(stats.entries[1].chapterNumber, 2);
  EXPECT_EQ(stats.counts.at(1).words, book.blocks[0].versions[0].wordCount + 4);
  EXPECT_EQ(stats.counts.at(3).blocks, 3u);
  ASSERT_EQ(stats.stickyChapters.size(), 3u);
  ASSERT_EQ(stats.stickyHeadings.size(), 1u);
  EXPECT_EQ(stats.stickyHeadings[0].blockId, 5u);
  EXPECT_EQ(stats.stickyHeadings[0].chapterEntryIndex, 1);
  EXPECT_EQ(stats.stickyHeadings[0].text, u"A heading");
}

TEST_F(RendererTest, BookWithoutChaptersOnlyCountsTotalWords) {
  BookData book = test::MakeBook({{u"one two three"}, {u"four five"}});
  Attach(book);
  R().Reflow();
  EXPECT_TRUE(R().chapterStats.counts.empty());
  EXPECT_TRUE(R().chapterStats.entries.empty());
  EXPECT_EQ(R().chapterStats.totalWords, 5u);
}

TEST_F(RendererTest, AddedWordRepaintsOnlyItsChapterHeader) {
  BookData book = ThreeChapters();
  Attach(book);
  R().Reflow();
  R().repaintAll = false;
  R().dirtyBands.clear();
  book.blocks[6].versions[0].SetText(u"third chapter text, longer");
  R().SyncDirtyStateToDocument();
  EXPECT_FALSE(R().repaintAll);
  ASSERT_EQ(R().dirtyBands.size(), 1u);
  int32_t top = 0, bottom = 0;
  GetBlockExtent(R().layouts, 5, R().contentHeight, top, bottom);
  EXPECT_EQ(R().dirtyBands[0], (Rect{0, top, 1, bottom}));
}

TEST_F(RendererTest, InsertedChapterRepaintsEverything) {
  BookData book = ThreeChapters();
  Attach(book);
  R().Reflow();
  R().repaintAll = false;
  R().dirtyBands.clear();
  book.blocks[3].structure = kStructureChapter;
  book.blocks[3].versions[0].SetText(u"# Inserted");
  R().RefreshChapterStats();
  EXPECT_TRUE(R().repaintAll);
}

}  // namespace
}  // namespace blockview
