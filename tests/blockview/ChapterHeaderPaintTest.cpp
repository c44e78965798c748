// Chapter header cards and the sticky chapter line: when the line shows,
// its zones and their hit test, and the cases that hide it.
#include "PaintTestSupport.h"
#include "blockview/RendererUtilities.h"

namespace blockview {
namespace {

using test::BlockSpec;
using test::Canvas;
using test::RendererTest;

// Paints a book of two chapters onto a canvas and compares single pixels and recorded rectangles.
// Each test sets scrollY and calls Draw before it looks at anything, because drawing decides
// whether the sticky line shows and records its zones in headerRects. The hit test is then asked
// about the line as it was last drawn. Colours are computed from the probe palette with the tint
// functions.
class ChapterHeaderPaintTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    std::vector<BlockSpec> specs;
    for (const char16_t* title : {u"# The Arrival", u"# The Storm"}) {
      specs.emplace_back(title, kStructureChapter);
      for (int i = 0; i < 8; ++i)
        specs.emplace_back(u"A paragraph of the chapter that runs over a few words to fill its card.");
    }
    book_ = test::MakeBook(specs);
    Attach(book_);
    R().SetTheme(1, test::ProbePalette());
    R().Reflow();
  }
  // The first title is layout 0 and its eight paragraphs are 1 to 8, so the second title is layout
  // 9.
  const BlockLayout& Second() { return R().layouts[9]; }
  BookData book_;
};

TEST_F(ChapterHeaderPaintTest, StickyLineNamesTheChapterScrolledPastAndRecordsItsZones) {
  ASSERT_TRUE(Second().chapterHeader);
  // The fifth block now starts at the top of the view: the first header is scrolled past and the
  // second is still five blocks away.
  R().scrollY = R().layouts[4].card.top;
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const uint32_t background = MakeSoftTint(test::ProbePalette()[1], test::ProbePalette()[10]);
  EXPECT_EQ(canvas.At(3, 3), background);
  // The line is 28 high, so y 27 is its last pixel row, which has the stronger tint as an edge.
  EXPECT_EQ(canvas.At(3, 27), MakeStrongTint(test::ProbePalette()[1], test::ProbePalette()[10]));
  EXPECT_EQ(R().headerRects[0], (Rect{0, 0, R().layouts[0].card.right, 28}));
  EXPECT_EQ(R().headerChapterBlockId, R().layouts[0].blockId);
  EXPECT_GT(canvas.CountDark(R().headerRects[1]), 20);  // the title
  EXPECT_EQ(R().HitStickyChapterLine(3, 3), 1);
  EXPECT_EQ(R().HitStickyChapterLine(R().headerRects[1].left + 2, 14), 2);
  EXPECT_EQ(R().HitStickyChapterLine(R().headerRects[0].right - 5, 14), 4);
  // The bottom is exclusive: y 28 is already below the line.
  EXPECT_EQ(R().HitStickyChapterLine(3, 28), 0);
  // Without the switch nothing is shown and nothing is hit.
  R().stickyChapterLine = false;
  Canvas off(1064, 800);
  R().Draw(off.cr());
  EXPECT_EQ(off.At(3, 3), test::ProbePalette()[0]);
  EXPECT_EQ(R().headerRects[0], Rect{});
  EXPECT_EQ(R().HitStickyChapterLine(3, 3), 0);
}

TEST_F(ChapterHeaderPaintTest, NoStickyLineWhenTheNextChapterIsAboutToArrive) {
  // With the next header at y 27 it would overlap the line of 28 by one pixel, so the line is
  // hidden. At 28 the two just touch and it still shows.
  for (const int32_t below : {27, 28}) {
    SCOPED_TRACE(below);
    R().scrollY = Second().card.top - below;
    Canvas canvas(1064, 800);
    R().Draw(canvas.cr());
    EXPECT_EQ(R().headerRects[0].IsEmpty(), below < 28);
  }
  // Above the first chapter's header there is nothing to name.
  R().scrollY = 0;
  Canvas top(1064, 800);
  R().Draw(top.cr());
  EXPECT_TRUE(R().headerRects[0].IsEmpty());
}

TEST_F(ChapterHeaderPaintTest, ATitlePageNeverGetsAStickyLine) {
  book_.blocks[0].structure = kStructureTitlePage;
  // The layouts are made again so that the new structure reaches them before Draw.
  R().Reflow();
  R().scrollY = R().layouts[4].card.top;
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  EXPECT_TRUE(R().headerRects[0].IsEmpty());
}

TEST_F(ChapterHeaderPaintTest, HeaderCardHasRoundedTopAndSquareBottomCorners) {
  R().scrollY = 0;
  Canvas canvas(1064, 800);
  R().Draw(canvas.cr());
  const BlockLayout& header = R().layouts[0];
  const uint32_t edge = MakeStrongTint(test::ProbePalette()[1], test::ProbePalette()[10]);
  const uint32_t window = test::ProbePalette()[0];
  EXPECT_EQ(canvas.At(header.card.left, header.card.top), window);  // rounded away
  // Right and bottom are exclusive, so the last pixel of the card is one less. Its corner has the
  // edge colour and not the window's.
  EXPECT_EQ(canvas.At(header.card.left, header.card.bottom - 1), edge);
  EXPECT_EQ(canvas.At(header.card.right - 1, header.card.bottom - 1), edge);
  // Three pixels in from the left and the bottom is past the edge line, where the softer fill
  // shows.
  EXPECT_EQ(canvas.At(header.card.left + 3, header.card.bottom - 3),
            MakeSoftTint(test::ProbePalette()[1], test::ProbePalette()[10]));
  // The number badge of chapter 1.
  EXPECT_EQ(canvas.At(header.badge.left + 2, (header.badge.top + header.badge.bottom) / 2), edge);
}

}  // namespace
}  // namespace blockview
