// Space above blocks, first-line indents, chapter numbers and the lead-in block.
#include "BlockViewTestSupport.h"

namespace blockview {
namespace {

using test::RendererTest;

// The argument is in hundredths of an em. With an em of about 15 pixels, one and a half ems come
// to 22 and half an em to 7.
TEST_F(RendererTest, EmToPixelsAtElevenPoints) {
  BookData book = test::MakeBook({{u"x"}});
  Attach(book);
  EXPECT_EQ(R().EmToPixels(150), 22);  // the Prose first-line indent
  EXPECT_EQ(R().EmToPixels(50), 7);    // the Prose list-transition gap
}

// The same block gets a different space in each mode: a chapter has 34 in the editing view and 64
// in reading mode, while a note adds 18 only in the editing view. Index 9 is past the end and
// gives 0.
TEST_F(RendererTest, SpaceBeforeChaptersAndNotedBlocks) {
  BookData book = test::MakeBook({{u"a"}, {u"# One", kStructureChapter}, {u"b", kStructureBody, kBlockText, u"note"}});
  Attach(book);
  EXPECT_EQ(R().SpaceBeforeBlock(1), 34);
  EXPECT_EQ(R().SpaceBeforeBlock(2), 18);
  EXPECT_EQ(R().SpaceBeforeBlock(9), 0);
  R().readingMode = true;
  EXPECT_EQ(R().SpaceBeforeBlock(1), 64);
  EXPECT_EQ(R().SpaceBeforeBlock(2), 0);
}

// The gap belongs to the block after the change, so block 3, the first one past the list, carries
// the closing gap.
TEST_F(RendererTest, ListTransitionGapOnlyWhereAListBeginsOrEnds) {
  BookData book = test::MakeBook({{u"plain text"}, {u"- item"}, {u"- item two"}, {u"plain again"}});
  Attach(book);
  R().readingMode = true;
  EXPECT_EQ(R().ListTransitionGap(1), 7);
  EXPECT_EQ(R().ListTransitionGap(2), 0);
  EXPECT_EQ(R().ListTransitionGap(3), 7);
  R().readingMode = false;
  EXPECT_EQ(R().ListTransitionGap(1), 0);
}

// Only block 2 directly follows plain text; the others come after a chapter, a heading and a
// picture.
TEST_F(RendererTest, IndentOnlyAfterAPlainParagraph) {
  BookData book = test::MakeBook({{u"# One", kStructureChapter}, {u"first"}, {u"second"}, {u"## Heading"}, {u"third"},
                                  {u"", kStructureBody, kBlockPicture}, {u"fourth"}});
  Attach(book);
  EXPECT_FALSE(R().IsAfterTextParagraph(1));
  EXPECT_TRUE(R().IsAfterTextParagraph(2));
  EXPECT_FALSE(R().IsAfterTextParagraph(4));
  EXPECT_FALSE(R().IsAfterTextParagraph(6));
}

TEST_F(RendererTest, EmptyChapterMarkerIsSkippedOnlyWhenChaptersShareAPage) {
  BookData book = test::MakeBook({{u"text"}, {u"", kStructureChapter}, {u"after"}});
  book.printStyle.numbering = 0;
  Attach(book);
  EXPECT_FALSE(R().IsAfterTextParagraph(2));
  // The page layout is changed on the attached book and takes effect without attaching again. The
  // check for block 2 now looks past the empty marker to the text in block 0.
  book.pageLayout.chapterStart = kChapterSamePage;
  EXPECT_TRUE(R().IsAfterTextParagraph(2));
}

// An unnumbered chapter reports 0 and uses up no number, so C is 2 until B is numbered again.
TEST_F(RendererTest, ChapterNumbersCountNumberedChaptersOnly) {
  BookData book = test::MakeBook({{u"# A", kStructureChapter}, {u"# B", kStructureChapter}, {u"# C", kStructureChapter}});
  book.blocks[1].numbered = false;
  Attach(book);
  EXPECT_EQ(R().ChapterNumberOf(0), 1);
  EXPECT_EQ(R().ChapterNumberOf(1), 0);
  EXPECT_EQ(R().ChapterNumberOf(2), 2);
  book.blocks[1].numbered = true;
  EXPECT_EQ(R().ChapterNumberOf(2), 3);
}

// The result is a block id, not an index: ids start at 1 here, so 1 is the block at index 0, and 0
// means there is no lead-in.
TEST_F(RendererTest, LeadInBlockIsTheFirstBodyBlockBeforeTheFirstChapter) {
  BookData withChapter = test::MakeBook({{u"front"}, {u"# One", kStructureChapter}});
  Attach(withChapter);
  EXPECT_EQ(R().FindLeadInBlock(), 1u);
  BookData without = test::MakeBook({{u"a"}, {u"b"}});
  Attach(without);
  EXPECT_EQ(R().FindLeadInBlock(), 0u);
}

}  // namespace
}  // namespace blockview
