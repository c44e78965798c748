// Cards of whole blocks: pictures, narrow columns, planning blocks, controls.
#include "BlockViewTestSupport.h"
#include "platform/ImageCodec.h"
#include "tests/support/LargeJpeg.h"

namespace blockview {
namespace {

using test::RendererTest;

std::vector<uint8_t> Png(int width, int height) {
  platform::RasterImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t(width) * height * 4, 200);
  return platform::EncodePng(image).bytes;
}

class PictureLayoutTest : public RendererTest {
 protected:
  BlockLayout LayOutPicture(std::vector<uint8_t> bytes, int32_t width, int32_t height) {
    book_ = test::MakeBook({{u"", kStructureBody, kBlockPicture}});
    book_.blocks[0].picture.pictureId = 7;
    pool_[7] = PictureAsset{std::move(bytes), width, height};
    Attach(book_);
    R().pictureAssets = &pool_;
    BlockLayout layout;
    int32_t next = 0;
    EXPECT_TRUE(R().LayoutBlock(0, 12, layout, next));
    return layout;
  }
  BookData book_;
  PicturePool pool_;
};

TEST_F(PictureLayoutTest, WidePictureIsHalfTheInnerWidth) {
  const BlockLayout layout = LayOutPicture(Png(2000, 1000), 2000, 1000);
  EXPECT_EQ(layout.pictureWidth, 450);
  EXPECT_EQ(layout.pictureHeight, 225);
  EXPECT_EQ(layout.card.Height(), 225 + 2 * R().cardPadding);
}

TEST_F(PictureLayoutTest, PictureWithoutAStoredSizeIsASquare) {
  const BlockLayout layout = LayOutPicture(Png(20, 10), 0, 0);
  EXPECT_EQ(layout.pictureWidth, 450);
  EXPECT_EQ(layout.pictureHeight, 450);
}

TEST_F(PictureLayoutTest, SixtyMegapixelPhotoIsDecodedReduced) {
  // 9000 x 6700 px is over the 40-megapixel limit at full size; the card
  // gets the photo decoded at a quarter, 2250 x 1675.
  const BlockLayout layout = LayOutPicture(testsupport::LargeJpeg(9000, 6700), 9000, 6700);
  EXPECT_EQ(layout.pictureWidth, 450);
  EXPECT_EQ(layout.pictureHeight, 335);
  ASSERT_TRUE(R().pictureCache.count(1));
  ASSERT_TRUE(R().pictureCache[1].bitmap);
  EXPECT_EQ(R().pictureCache[1].bitmap->width, 2250);
  EXPECT_EQ(R().pictureCache[1].bitmap->height, 1675);
}

TEST_F(PictureLayoutTest, UndecodablePictureIsThePlaceholder) {
  const BlockLayout layout = LayOutPicture({1, 2, 3, 4, 5}, 300, 200);
  EXPECT_EQ(layout.pictureWidth, 0);
  EXPECT_EQ(layout.pictureHeight, 0);
  EXPECT_EQ(layout.card.Height(), 48 + 2 * R().cardPadding);
  ASSERT_TRUE(R().pictureCache.count(1));
  EXPECT_FALSE(R().pictureCache[1].bitmap);
}

// The controls around a card are sizes at 96 dpi scaled to the screen; the
// column's 12-pixel inset from the margin stays raw.
TEST_F(RendererTest, ControlRectanglesScaleWithTheScreen) {
  for (const int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    platform::SetDpiSource([dpi] { return dpi; });
    const auto s = [dpi](int32_t pixels) { return pixels * dpi / 96; };
    BookData book = test::MakeBook({{u"One paragraph.\nAnd another."}, {u"The next block."}});
    Attach(book);
    BlockLayout layout;
    int32_t next = 0;
    ASSERT_TRUE(R().LayoutBlock(0, 12, layout, next));
    const int32_t T = layout.card.top, B = layout.card.bottom, L = layout.card.left, Rt = layout.card.right;
    EXPECT_EQ(L, R().leftMargin + 12);
    EXPECT_EQ(layout.label, (Rect{s(10), T - s(34), Rt - R().cardPadding, T - s(6)}));
    EXPECT_EQ(layout.deleteButton, (Rect{Rt + s(4), T - s(2), Rt + s(20), T + s(14)}));
    EXPECT_EQ(layout.gutter, (Rect{s(4), T, s(18), B}));
    EXPECT_EQ(layout.splitButton, (Rect{L - s(22), B - s(34), L - s(4), B - s(16)}));
    EXPECT_EQ(layout.joinButton, (Rect{L - s(22), B - s(18), L - s(4), B}));
    EXPECT_EQ(layout.nextVersion, (Rect{Rt - s(12), B + s(2), Rt - s(2), B + s(16)}));
    const int32_t xc = (L + Rt) / 2;
    EXPECT_EQ(layout.insert.left, xc - s(10));
    EXPECT_EQ(layout.insert.Height(), s(16));
  }
}

// A due thumbnail lays its card out at the thumbnail's size without
// decoding anything (these pool bytes would be "[ No Image ]"), is listed
// while its card meets the window, and shows once the thumbnail is there.
TEST_F(PictureLayoutTest, ADueThumbnailIsItsPlaceUntilMade) {
  book_ = test::MakeBook({{u"", kStructureBody, kBlockPicture}});
  book_.blocks[0].picture.pictureId = 7;
  book_.blocks[0].picture.thumbnailWidth = 300;
  book_.blocks[0].picture.thumbnailHeight = 200;
  pool_[7] = PictureAsset{{1, 2, 3, 4, 5}, 3000, 2000};
  Attach(book_);
  R().pictureAssets = &pool_;
  R().Reflow();
  const BlockLayout& due = R().layouts.at(0);
  EXPECT_TRUE(due.pictureDue);
  EXPECT_EQ(due.pictureWidth, 300);
  EXPECT_EQ(due.pictureHeight, 200);
  EXPECT_EQ(due.card.Height(), 200 + 2 * R().cardPadding);
  EXPECT_EQ(R().DueThumbnailsInWindow(due.card.top, due.card.top + 1), std::vector<uint32_t>{book_.blocks[0].id});
  EXPECT_TRUE(R().DueThumbnailsInWindow(due.card.bottom, due.card.bottom + 500).empty());

  book_.blocks[0].picture.thumbnail = Png(300, 200);
  R().InvalidatePicture(book_.blocks[0].id);
  R().Reflow();
  const BlockLayout& made = R().layouts.at(0);
  EXPECT_FALSE(made.pictureDue);
  EXPECT_EQ(made.pictureWidth, 300);
  EXPECT_EQ(made.card.Height(), 200 + 2 * R().cardPadding);
  ASSERT_TRUE(R().pictureCache.at(book_.blocks[0].id).bitmap);
  EXPECT_TRUE(R().DueThumbnailsInWindow(0, made.card.bottom).empty());
}

TEST_F(RendererTest, NarrowPaneStillLaysTextOutEightyPixelsWide) {
  BookData book = test::MakeBook({{u"some words that wrap"}});
  Attach(book, 150);
  BlockLayout layout;
  int32_t next = 0;
  ASSERT_TRUE(R().LayoutBlock(0, 12, layout, next));
  ASSERT_FALSE(layout.rows.empty());
  for (const LayoutLine& row : layout.rows) EXPECT_EQ(row.rectangle.Width(), 80);
}

TEST_F(RendererTest, PlanningBlocksCollapseInTheEditingViewAndVanishInReadingMode) {
  BookData book = test::MakeBook({{u"a"}, {u"  summary\n text  here", kStructureBody, kBlockSummary}, {u"b"}});
  Attach(book);
  BlockLayout layout;
  int32_t next = 0;
  ASSERT_TRUE(R().LayoutBlock(1, 100, layout, next));
  ASSERT_EQ(layout.rows.size(), 1u);
  EXPECT_EQ(test::RowText(layout.rows[0]), u"summary text here");
  R().readingMode = true;
  R().ResetFonts();
  BlockLayout hidden;
  ASSERT_TRUE(R().LayoutBlock(1, 100, hidden, next));
  EXPECT_EQ(next, 100);
  EXPECT_EQ(hidden.card, (Rect{0, 100, 0, 100}));
}

// Reading mode shows a paragraph cut into blocks as the one paragraph it is:
// the block it starts in lays out the whole text, so the lines run on over
// the cut, and the block that continues it shows no card; the block after
// them is a paragraph again (indented in the prose profile, spaced in the
// technical one). Outside reading mode each block keeps its card, the one
// that continues the paragraph without an indent.
TEST_F(RendererTest, ReadingModeShowsACutParagraphAsOne) {
  for (const uint8_t family : {0, 1}) {
    SCOPED_TRACE(family);
    BookData book = test::MakeBook({{u"# One", kStructureChapter},
                                    {u"The tide came in slowly over the flat sand."},
                                    {u"The gulls rose and settled again."},
                                    {u"The lamp was lit at dusk."}});
    book.printStyle.family = family;
    book.blocks[2].continuation = kContinuationSpace;
    Attach(book);
    R().readingMode = true;
    R().ResetFonts();
    std::vector<BlockLayout> layouts(book.blocks.size());
    int32_t y = 12;
    for (size_t i = 0; i < layouts.size(); ++i) ASSERT_TRUE(R().LayoutBlock(i, y, layouts[i], y));
    std::u16string joined;
    for (const LayoutLine& row : layouts[1].rows) joined += test::RowText(row) + u" ";
    EXPECT_EQ(joined, u"The tide came in slowly over the flat sand. The gulls rose and settled again. ");
    EXPECT_EQ(layouts[1].rows.size(), 1u);  // one line, running on over the cut
    EXPECT_TRUE(layouts[2].rows.empty());
    EXPECT_EQ(layouts[2].card.Width(), 0);
    EXPECT_EQ(layouts[2].card.top, layouts[1].card.bottom);
    EXPECT_TRUE(R().PlanOpenings(2).empty());
    const int32_t x0 = layouts[1].content.left;
    const int32_t third = layouts[3].rows.at(0).atoms.at(0).rectangle.left;
    if (family == 0) {
      EXPECT_GT(third, x0 + R().EmToPixels(100));  // indented
    } else {
      EXPECT_EQ(layouts[3].card.top, layouts[2].card.bottom + R().EmToPixels(65));
    }
    // Compared with another version, only the words that differ in the block
    // itself are marked; the continuing text stays in its rows.
    BlockVersion other;
    other.id = 99;
    other.SetText(u"The tide came in over the flat sand.");
    book.blocks[1].versions.push_back(other);
    book.blocks[1].editIndex = 1;
    book.selectedBlockId = book.blocks[1].id;
    BlockLayout compared;
    ASSERT_TRUE(R().LayoutBlock(1, 12, compared, y));
    std::u16string changed, all;
    for (const LayoutLine& row : compared.rows)
      for (const LineAtom& atom : row.atoms) {
        all += atom.text;
        if (atom.changed) changed += atom.text;
      }
    EXPECT_NE(all.find(u"gulls"), std::u16string::npos);
    EXPECT_EQ(changed, u"slowly");
    book.blocks[1].versions.pop_back();
    book.blocks[1].editIndex = 0;
    book.selectedBlockId = 0;
    // The laid-out rows are kept while the continuing text is the same, and
    // laid out again when it changes.
    R().layouts = layouts;
    EXPECT_TRUE(R().SameContinuedText(layouts[1], 1) && R().SameContinuedText(layouts[2], 2));
    book.blocks[2].versions[0].SetText(u"The gulls rose.");
    EXPECT_FALSE(R().SameContinuedText(layouts[1], 1));

    R().readingMode = false;
    R().ResetFonts();
    EXPECT_FALSE(R().ContinuesInReading(2));
    EXPECT_FALSE(R().SameContinuedText(layouts[2], 2));  // a card again
    BlockLayout card;
    ASSERT_TRUE(R().LayoutBlock(2, 12, card, y));
    EXPECT_EQ(test::RowText(card.rows.at(0)), u"The gulls rose.");
    EXPECT_EQ(card.rows.at(0).atoms.at(0).rectangle.left, card.content.left);
  }
}

TEST_F(RendererTest, ControlsAroundCards) {
  BookData book = test::MakeBook({{u"one"}, {u"two"}, {u"# Three\nSub", kStructureChapter}});
  Attach(book);
  BlockLayout first, second, chapter;
  int32_t next = 0;
  ASSERT_TRUE(R().LayoutBlock(0, 12, first, next));
  EXPECT_TRUE(first.canJoinNext);
  EXPECT_FALSE(first.insert.IsEmpty());
  ASSERT_TRUE(R().LayoutBlock(1, next, second, next));
  EXPECT_FALSE(second.canJoinNext);  // the next block starts a chapter
  ASSERT_TRUE(R().LayoutBlock(2, next, chapter, next));
  EXPECT_TRUE(chapter.chapterHeader);
  EXPECT_EQ(chapter.title, u"Three");
  EXPECT_EQ(chapter.subtitle, u"Sub");
  EXPECT_EQ(chapter.insert, Rect{});
  EXPECT_FALSE(chapter.canJoinNext);
}

TEST_F(RendererTest, BlocksWithoutALiveVersionTakeNoSpace) {
  BookData book = test::MakeBook({{u"a"}});
  book.blocks[0].liveIndex = 3;
  Attach(book);
  BlockLayout layout;
  int32_t next = 55;
  EXPECT_FALSE(R().LayoutBlock(0, 12, layout, next));
  EXPECT_EQ(next, 55);
}

TEST_F(RendererTest, SplitPointsOnlyForTheSelectedBlockInManualSplitMode) {
  BookData book = test::MakeBook({{u"first\nsecond\n  "}});
  book.selectedBlockId = 1;
  Attach(book);
  BlockLayout layout;
  int32_t next = 0;
  ASSERT_TRUE(R().LayoutBlock(0, 12, layout, next));
  EXPECT_TRUE(layout.splitPoints.empty());
  R().SetManualSplitMode(true);
  ASSERT_TRUE(R().LayoutBlock(0, 12, layout = BlockLayout(), next));
  ASSERT_EQ(layout.splitPoints.size(), 1u);  // the last break has only blanks after it
  EXPECT_EQ(layout.splitPoints[0].textOffset, 5u);
  EXPECT_TRUE(layout.multiParagraph);
}

}  // namespace
}  // namespace blockview
