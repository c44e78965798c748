// Pictures, rules, scene breaks and chapter starts on the composer's pages.
#include <gtest/gtest.h>

#include "ComposerFixture.h"
#include "typeset/pages/BookPdfWriter.h"

namespace typeset {
namespace {

using test::Body;
using test::BookSetup;
using test::Runs;
using test::SerifFontSet;

// Pages count from 0 here, and a page without a picture gives nullptr. The pointer leads into the
// page's own op list, so read it before anything more is placed on that page.
const PictureOp* FirstPicture(const BookPdfWriter& writer, size_t page) {
  for (const PageOp& op : writer.Page(page).ops)
    if (const auto* picture = std::get_if<PictureOp>(&op)) return picture;
  return nullptr;
}

TEST(PagePictures, PicturesAreScaledIntoTheTextBlock) {
  PageSetup setup = BookSetup();
  setup.insideMargin = setup.outsideMargin = 72;  // a 288-pt text block, 540 pt high
  struct Case {
    int32_t width, height;
    double shownWidth, shownHeight;
  } cases[] = {
      {1500, 1000, 288, 192},  // 720 pt at 150 ppi, narrowed to the text block
      {300, 3000, 54, 540},    // too tall: scaled to the text block's height
      {150, 75, 72, 36},       // 150 ppi
  };
  // Widths and heights become points at 150 pixels to the inch, then shrink in proportion until
  // both fit. 1500 by 1000 gives 720 by 480 pt, and the factor 288 / 720 = 0.4 makes it 288 by
  // 192. 300 by 3000 gives 144 by 1440, and 540 / 1440 = 0.375 makes it 54 by 540.
  for (const Case& c : cases) {
    BookPdfWriter writer(SerifFontSet(), setup, false);
    writer.currentBlockId = 5;
    // The first pair of sizes is stored as the image's pixel size, the second pair decides the
    // size on the page. Doubling the first pair shows that the two are not mixed up.
    writer.AddPicture("jpeg", c.width * 2, c.height * 2, c.width, c.height);
    const PictureOp* picture = FirstPicture(writer, 0);
    ASSERT_NE(picture, nullptr);
    EXPECT_NEAR(picture->width, c.shownWidth, 1e-9);
    EXPECT_NEAR(picture->height, c.shownHeight, 1e-9);
    EXPECT_NEAR(picture->x, 72 + (288 - c.shownWidth) / 2, 1e-9);
    EXPECT_NEAR(picture->y, 594 - c.shownHeight, 1e-9);
    // The 24 pt under a picture are taken off even where they run past the text block: the tall
    // case ends at 594 - 540 - 24 = 30, below the block's foot at 54.
    EXPECT_NEAR(writer.cursorY, 594 - c.shownHeight - 24, 1e-9);
    ASSERT_EQ(writer.images.size(), 1u);
    EXPECT_EQ(writer.images[0].pixelWidth, c.width * 2);
    ASSERT_EQ(writer.picturePlacements.size(), 1u);
    EXPECT_EQ(writer.picturePlacements[0].blockId, 5);
  }
  BookPdfWriter skipped(SerifFontSet(), setup, false);
  // Empty data or a pixel height of zero places nothing, and does not even open the first page.
  skipped.AddPicture("", 10, 10, 10, 10);
  skipped.AddPicture("x", 10, 0, 10, 10);
  EXPECT_EQ(skipped.PageCount(), 0u);
}

TEST(PagePictures, APictureThatDoesNotFitMovesWhole) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  writer.AddParagraph("Before", Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
  // Setting the cursor by hand leaves 150 pt, less than the picture's 417 * 72 / 150 = 200.16 pt,
  // so it must go to the next page at full size.
  writer.cursorY = writer.textBottomY + 150;
  writer.AddPicture("jpeg", 417, 417, 417, 417);  // 200 pt high
  ASSERT_EQ(writer.PageCount(), 2u);
  EXPECT_EQ(Runs(writer, 0).size(), 1u);
  // Image numbers and the placement's page number count from 1, while Page() counts from 0.
  EXPECT_EQ(writer.Page(1).imageNumbers, std::vector<uint32_t>{1});
  EXPECT_EQ(writer.picturePlacements[0].pageNumber, 2u);
  // Verso: centred between the outside and inside margins.
  EXPECT_NEAR(FirstPicture(writer, 1)->x, 36 + (342 - 417 * 72.0 / 150) / 2, 1e-9);
}

TEST(PagePictures, SceneBreaks) {
  // A blank-line scene break at the very foot gives a page break and no blank line on the next page.
  BookPdfWriter foot(SerifFontSet(), BookSetup(), false);
  foot.AddParagraph("Before", Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
  foot.cursorY = foot.textBottomY + 5;
  foot.AddSceneBreak("", 11, false, 0.3, 0.5);
  EXPECT_EQ(foot.PageCount(), 2u);
  EXPECT_EQ(foot.cursorY, 594);

  BookPdfWriter blank(SerifFontSet(), BookSetup(), false);
  blank.NewPage();
  blank.AddSceneBreak("", 11, false, 0.3, 0.5);
  // The blank break moves the cursor by one line, 11 pt * 1.35 = 14.85 pt, and draws nothing.
  EXPECT_NEAR(blank.cursorY, 594 - 14.85, 1e-9);
  EXPECT_TRUE(blank.Page(0).ops.empty());

  BookPdfWriter text(SerifFontSet(), BookSetup(), false);
  text.AddSceneBreak("* * *", 13.2, false, 0.3, 0.5);
  ASSERT_EQ(Runs(text, 0).size(), 1u);
  EXPECT_EQ(Runs(text, 0)[0]->glyphs[0].fontSize, 13.2);
  // The text is centred on the text block of a right-hand page: its middle is 54 + 171 = 225 pt,
  // less half the measured width of the span.
  EXPECT_NEAR(Runs(text, 0)[0]->x + 0, 54 + 342 / 2.0 - (text.textSpans[0].endX - text.textSpans[0].x) / 2, 0.5);

  BookPdfWriter ornament(SerifFontSet(), BookSetup(), false);
  // With the ornament flag set, a rule replaces the text. A quarter of 342 pt is 85.5 pt, which
  // leaves 0.375 of the width on either side. The cursor still drops by 14.85 pt, as for a blank
  // break.
  ornament.AddSceneBreak("* * *", 11, true, 0.25, 0.5);
  ASSERT_EQ(ornament.Page(0).ops.size(), 1u);
  const RuleOp& rule = std::get<RuleOp>(ornament.Page(0).ops[0]);
  EXPECT_NEAR(rule.x1, 54 + 342 * 0.375, 1e-9);
  EXPECT_NEAR(rule.x2 - rule.x1, 342 * 0.25, 1e-9);
  EXPECT_NEAR(rule.y1, 594 + 2.75, 1e-9);
  EXPECT_NEAR(ornament.cursorY, 594 - 14.85, 1e-9);
}

TEST(PagePictures, SpacedRuleDropsItsSpaceOnANewPage) {
  BookPdfWriter writer(SerifFontSet(), BookSetup(), false);
  writer.NewPage();
  // A page opened by NewPage() keeps the 10 pt above the rule. The rule's line runs through the
  // middle of its 1 pt thickness, hence the extra 0.5.
  writer.PlaceWithBreaks(writer.SpacedRuleStep(0.5, 1, 10, 6), false);
  const RuleOp& rule = std::get<RuleOp>(writer.Page(0).ops[0]);
  EXPECT_NEAR(rule.y1, 594 - 10 - 0.5, 1e-9);
  EXPECT_NEAR(writer.cursorY, 594 - 10 - 1 - 6, 1e-9);
  // Only 5 pt remain, so the step breaks the page by itself, and then the 10 pt above are dropped:
  // the rule lies at 593.5 instead of 583.5.
  writer.cursorY = writer.textBottomY + 5;
  writer.PlaceWithBreaks(writer.SpacedRuleStep(0.5, 1, 10, 6), false);
  ASSERT_EQ(writer.PageCount(), 2u);
  EXPECT_NEAR(std::get<RuleOp>(writer.Page(1).ops[0]).y1, 594 - 0.5, 1e-9);
}

TEST(PagePictures, ChapterStarts) {
  struct Case {
    uint8_t mode;
    uint32_t binding;
    size_t lastPage;      // pages with text before the chapter
    size_t chapterPage;   // 1-based page the chapter starts on
    bool blankBefore;
  } cases[] = {
      {kChapterRightHandPage, kBindingFacingPages, 3, 5, true},
      {kChapterRightHandPage, kBindingFacingPages, 4, 5, false},
      {kChapterRightHandPage, kBindingSingleSided, 3, 4, false},
      // A new page is the next page, whichever side it falls on.
      {kChapterNewPage, kBindingFacingPages, 3, 4, false},
      {kChapterNewPage, kBindingFacingPages, 4, 5, false},
      {kChapterNewPage, kBindingSingleSided, 3, 4, false},
      {kChapterSamePage, kBindingFacingPages, 3, 3, false},
  };
  // With facing pages, odd pages are right-hand ones. Text ending on page 3 therefore leaves page
  // 4 blank and starts the chapter on 5, while text ending on page 4 needs no blank. Single-sided
  // binding has no left-hand pages to skip.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " after page " << c.lastPage);
    PageSetup setup = BookSetup();
    setup.chapterStart = c.mode;
    setup.binding = c.binding;
    BookPdfWriter writer(SerifFontSet(), setup, false);
    for (size_t p = 0; p < c.lastPage; ++p) {
      // The first paragraph opens page 1 itself, so a NewPage() before it would put the count one
      // too high.
      if (p > 0) writer.NewPage();
      writer.AddParagraph("Text", Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
    }
    writer.BeginChapter();
    writer.AddParagraph("Chapter", Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
    EXPECT_EQ(writer.PageCount(), c.chapterPage);
    EXPECT_EQ(writer.textSpans.back().pageNumber, c.chapterPage);
    // This is the page before the chapter: chapterPage counts from 1 and Page() from 0, so chapter
    // page 5 looks at index 3, which is page 4.
    EXPECT_EQ(writer.Page(c.chapterPage - 2).blank, c.blankBefore);
  }
  // A chapter on a page where nothing has been placed adds no page.
  PageSetup setup = BookSetup();
  setup.chapterStart = kChapterNewPage;
  BookPdfWriter fresh(SerifFontSet(), setup, false);
  // The second call finds the page still empty and reuses it, so the count stays at 1.
  fresh.BeginChapter();
  fresh.BeginChapter();
  EXPECT_EQ(fresh.PageCount(), 1u);
}

}  // namespace
}  // namespace typeset
