// Chapter statistics and the repaint each kind of change asks for.

#include <random>

#include "BlockViewTestSupport.h"
#include "tests/support/TracedInChild.h"

namespace blockview {
namespace {

using test::RendererTest;

// Checks the word and block counts of chapters, the lists for the sticky line, and how much is
// repainted when they change. Most tests attach this book, whose ids run from 1 to 7 with chapter
// titles at 1, 3 and 6 and a heading at 5, then edit it in place and refresh. The repaint tests
// clear the old requests first, so that what they find comes from the edit alone. The last test
// compares a renderer that went through many edits with a new one.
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
  // Counts are keyed by the id of the chapter's title block. The title's own words are included,
  // and the paragraph adds four.
  EXPECT_EQ(stats.counts.at(1).words, book.blocks[0].versions[0].wordCount + 4);
  // The title, the paragraph and the heading, ids 3 to 5: a heading belongs to the chapter it
  // stands in.
  EXPECT_EQ(stats.counts.at(3).blocks, 3u);
  ASSERT_EQ(stats.stickyChapters.size(), 3u);
  ASSERT_EQ(stats.stickyHeadings.size(), 1u);
  EXPECT_EQ(stats.stickyHeadings[0].blockId, 5u);
  // This is an index into entries, from 0, so chapter number 2 is entry 1.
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
  // The first layout leaves repaint requests of its own, which would hide those of the edit.
  R().repaintAll = false;
  R().dirtyBands.clear();
  // The text grows from three words to four, so the count for chapter three changes. There is no
  // Reflow after it, so the layouts keep their places.
  book.blocks[6].versions[0].SetText(u"third chapter text, longer");
  R().SyncDirtyStateToDocument();
  EXPECT_FALSE(R().repaintAll);
  // The one band is for the title at index 5, which has the changed count, and none is asked for
  // the edited paragraph at index 6.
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
  // The paragraph of chapter two becomes a title, so there are four chapters and the last one
  // moves from third to fourth place. Repainting a single header would not cover that.
  book.blocks[3].structure = kStructureChapter;
  book.blocks[3].versions[0].SetText(u"# Inserted");
  R().RefreshChapterStats();
  EXPECT_TRUE(R().repaintAll);
}

// A refresh is one section of the timing trace, under its own name.
TEST_F(RendererTest, ChapterStatsRefreshIsATimedSection) {
  const std::vector<std::string> names = testing_support::SectionsTracedInChild("chapter-stats", [&] {
    BookData book = ThreeChapters();
    Attach(book);
    R().RefreshChapterStats();
  });
  // The whole list is compared, so a second refresh or any other timed section would fail the test
  // too.
  EXPECT_EQ(names, std::vector<std::string>{"BlockRenderer::RefreshChapterStats"});
}

}  // namespace
}  // namespace blockview

namespace blockview {
namespace {

// Everything RefreshChapterStats counts, compared field by field.
void ExpectSameStats(const ChapterStatsData& got, const ChapterStatsData& want) {
  // The sizes must agree before the loop indexes both lists. A failed assert leaves only this
  // function, so the caller has to ask for failures itself.
  ASSERT_EQ(got.chapterList.size(), want.chapterList.size());
  for (size_t i = 0; i < got.chapterList.size(); ++i) {
    const auto& a = got.chapterList[i];
    const auto& b = want.chapterList[i];
    EXPECT_TRUE(a.structure == b.structure && a.frontMatter == b.frontMatter && a.number == b.number &&
                a.title == b.title && a.numberLabel == b.numberLabel)
        << "chapter list entry " << i;
  }
  EXPECT_EQ(got.counts, want.counts);
  EXPECT_EQ(got.totalWords, want.totalWords);
  ASSERT_EQ(got.entries.size(), want.entries.size());
  for (size_t i = 0; i < got.entries.size(); ++i) {
    EXPECT_EQ(got.entries[i].blockId, want.entries[i].blockId);
    EXPECT_EQ(got.entries[i].outlineIndex, want.entries[i].outlineIndex);
    EXPECT_EQ(got.entries[i].chapterNumber, want.entries[i].chapterNumber);
    EXPECT_EQ(got.entries[i].title, want.entries[i].title);
    EXPECT_EQ(got.entries[i].words, want.entries[i].words);
  }
  ASSERT_EQ(got.stickyChapters.size(), want.stickyChapters.size());
  for (size_t i = 0; i < got.stickyChapters.size(); ++i) {
    EXPECT_EQ(got.stickyChapters[i].blockId, want.stickyChapters[i].blockId);
    EXPECT_EQ(got.stickyChapters[i].caption, want.stickyChapters[i].caption);
    EXPECT_EQ(got.stickyChapters[i].chapterNumber, want.stickyChapters[i].chapterNumber);
  }
  ASSERT_EQ(got.stickyHeadings.size(), want.stickyHeadings.size());
  for (size_t i = 0; i < got.stickyHeadings.size(); ++i) {
    EXPECT_EQ(got.stickyHeadings[i].blockId, want.stickyHeadings[i].blockId);
    EXPECT_EQ(got.stickyHeadings[i].text, want.stickyHeadings[i].text);
    EXPECT_EQ(got.stickyHeadings[i].chapterEntryIndex, want.stickyHeadings[i].chapterEntryIndex);
  }
}

// The statistics reuse the outline entries of unchanged blocks; after any
// series of edits they equal a count made from nothing.
TEST_F(RendererTest, ChapterStatsAfterRandomEditsEqualAFreshCount) {
  BookData book = ThreeChapters();
  Attach(book);
  R().Reflow();
  // A fixed seed gives the same edits in every run, so a failure at a traced step can be repeated.
  std::mt19937 random(2024);
  const std::u16string texts[] = {u"plain words in a row", u"# New Chapter", u"## Sub heading", u"Chapter 4: Rain",
                                  u"two\nlines", u""};
  // Starts above the ids 1 to 7 of the book and only counts up, so a copied block never shares an
  // id with another.
  uint32_t nextId = 100;
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE(step);
    const size_t n = book.blocks.size();
    // The remainder is defined because n is never 0: blocks are erased only while there are more
    // than two.
    const size_t at = size_t(random()) % n;
    switch (random() % 6) {
      case 0: book.blocks[at].versions[0].SetText(texts[random() % 6]); break;
      case 1: book.blocks[at].structure = uint8_t(random() % 5); break;
      case 2: book.blocks[at].numbered = !book.blocks[at].numbered; break;
      case 3: {
        // The copy has the same text as its source under a new id, so entries kept for one block
        // must not be mixed up with the other's. It can go in anywhere from the front to just
        // after the last block.
        BookBlock block = book.blocks[at];
        block.id = nextId++;
        book.blocks.insert(book.blocks.begin() + int64_t(random() % (n + 1)), std::move(block));
        break;
      }
      case 4:
        if (n > 2) book.blocks.erase(book.blocks.begin() + int64_t(at));
        break;
      default: book.blocks[at].paragraphStyle = int32_t(random() % 4); break;
    }
    R().RefreshChapterStats();
    // A new renderer has nothing to reuse and so counts every block. It needs no view size and no
    // layout for this.
    CBlockRenderer fresh;
    fresh.SetBook(&book);
    fresh.RefreshChapterStats();
    ExpectSameStats(R().chapterStats, fresh.chapterStats);
    // Stops at the first step that differs, since later steps build on the same state and would
    // only repeat the failure.
    if (testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace blockview
