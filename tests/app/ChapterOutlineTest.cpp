// Chapter outline groups, their labels, counts and previews.
#include "app/ChapterOutline.h"

#include <gtest/gtest.h>

#include "app/EditorsCopyScope.h"
#include "model/ChapterNumbering.h"

namespace app {
namespace {

// Shared by all tests here, so ids stay unique within a book but depend on which tests ran before.
// Check counts of ids, not their values.
uint32_t nextId = 1;

BookBlock Text(uint8_t structure, std::u16string text, bool numbered = true) {
  auto block = MakeTextBlock(nextId++, structure, std::move(text));
  block.numbered = numbered;
  return block;
}

BookBlock Picture() {
  BookBlock block;
  block.id = nextId++;
  block.kind = kBlockPicture;
  return block;
}

TEST(ChapterOutline, EmptyBookAndBookWithoutChapters) {
  EXPECT_TRUE(BuildChapterOutline(BookData{}).empty());

  BookData book;
  // All three blocks land in one group. blockIds lists each of them, while blockCount leaves out
  // the page break.
  book.blocks = {Text(kStructurePageBreak, u""), Text(kStructureBody, u"Some words here."), Picture()};
  const auto outline = BuildChapterOutline(book);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_EQ(outline[0].label, u"(Document)");
  EXPECT_TRUE(outline[0].frontMatter);
  EXPECT_EQ(outline[0].caption, u"");
  EXPECT_EQ(outline[0].blockIds.size(), 3u);
  EXPECT_EQ(outline[0].blockCount, 2u);  // the page break does not count
  EXPECT_EQ(outline[0].imageCount, 1u);
  EXPECT_EQ(outline[0].wordCount, 3u);
  EXPECT_EQ(outline[0].preview, u"Some words here.");
}

TEST(ChapterOutline, GroupsLabelsAndPreviews) {
  BookData book;
  book.blocks = {
      Text(kStructureBody, u"Preface text."),
      Text(kStructureTitlePage, u"My Book"),
      Text(kStructureChapter, u"# The Storm\nRain  fell\n\non the   roof."),
      Text(kStructureSceneBreak, u"* * *"),
      Text(kStructureChapter, u"## Chapter 2: Home"),
      Text(kStructureBody, u"---"),
      Text(kStructureBody, u"  They\tcame back.  "),
      Text(kStructureChapter, u"", false),
      Text(kStructureChapter, u""),
  };
  auto note = Text(kStructureBody, u"A note about it.");
  note.kind = kBlockNotes;
  // Index 4 is right after the scene break, so the note joins the group of "The Storm" and the
  // later chapters move down by one.
  book.blocks.insert(book.blocks.begin() + 4, note);

  // The numbering style may change only the label of a chapter without a title, checked last;
  // everything else must be equal in both rounds.
  for (const uint8_t style : {model::kNumberingNone, model::kNumberingRoman}) {
    book.printStyle.numbering = style;
    const auto outline = BuildChapterOutline(book);
    // Front matter, title page and four chapters. The chapter with neither text nor number still
    // gets a group.
    ASSERT_EQ(outline.size(), 6u);
    EXPECT_EQ(outline[0].label, u"(Front matter)");
    EXPECT_EQ(outline[1].label, u"(Title page)");
    EXPECT_TRUE(outline[1].titlePage);
    EXPECT_EQ(outline[1].caption, u"Title page");

    EXPECT_EQ(outline[2].label, u"The Storm");
    EXPECT_EQ(outline[2].caption, u"1   The Storm");
    // Front matter and title page use up no number, so the first chapter is 1.
    EXPECT_EQ(outline[2].number, 1);
    EXPECT_EQ(outline[2].preview, u"Rain fell on the roof.");  // the heading line is skipped
    EXPECT_EQ(outline[2].blockIds.size(), 3u);                  // heading, scene break, notes
    EXPECT_EQ(outline[2].blockCount, 1u);                       // notes and scene breaks do not count
    // An index into book.blocks: the preface is 0 and the title page 1.
    EXPECT_EQ(outline[2].firstBlockIndex, 2u);

    EXPECT_EQ(outline[3].label, u"Chapter 2: Home");
    // The caption drops the typed "Chapter 2:" because it puts the number in front itself; the
    // label keeps the heading as written.
    EXPECT_EQ(outline[3].caption, u"2   Home");
    EXPECT_EQ(outline[3].preview, u"They came back.");  // "---" holds no letter or digit

    EXPECT_EQ(outline[4].label, u"");
    EXPECT_EQ(outline[4].caption, u"Untitled chapter");
    EXPECT_EQ(outline[4].number, 0);

    // The unnumbered chapter before it reports 0 and does not advance the count, so the numbers
    // run 1, 2, 0, 3.
    EXPECT_EQ(outline[5].number, 3);
    EXPECT_EQ(outline[5].label, style == model::kNumberingRoman ? u"III" : u"Chapter 3");
    EXPECT_EQ(outline[5].caption, u"Chapter 3");
  }
}

TEST(ChapterOutline, WordCounterAndPreviewSwitch) {
  BookData book;
  book.blocks = {Text(kStructureChapter, u"Heading only"), Text(kStructureBody, u"one two")};
  const auto chapterList = model::BuildChapterList(model::BuildBlockOutline(book));
  // The counter is called with the block index and gives 10 and 20, hence 30 below. The real texts
  // hold four words, so 30 proves that the passed counter is used.
  const auto outline = GroupOutlineIntoChapters(book, chapterList, [](size_t i) { return 10 * (i + 1); }, false, 0);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_EQ(outline[0].wordCount, 30u);
  EXPECT_EQ(outline[0].preview, u"");
  // A first block that is not a heading gives its own text as preview.
  EXPECT_EQ(BuildChapterOutline(book)[0].preview, u"Heading only");
}

TEST(ChapterOutline, CollapsePreviewText) {
  EXPECT_EQ(CollapsePreviewText(u"  a \t\r\n b  "), u"a b");
  EXPECT_EQ(CollapsePreviewText(u""), u"");
  const std::u16string longText(300, u'x');
  EXPECT_EQ(CollapsePreviewText(longText).size(), 240u);
  std::u16string words;
  // Each "ab   " shrinks to "ab ", so the limit applies to the collapsed text: 80 times three
  // characters make 240. The cut falls after a space, which is kept, or the size would be 239.
  for (int i = 0; i < 100; ++i) words += u"ab   ";
  const auto collapsed = CollapsePreviewText(words);
  EXPECT_EQ(collapsed.size(), 240u);
  EXPECT_EQ(collapsed.substr(0, 6), u"ab ab ");
  // 239 units and a pair make 241. A cut at 240 would leave half of the pair, so the whole pair
  // goes.
  const auto pairs = CollapsePreviewText(std::u16string(239, u'x') + u"\U0001F600");
  EXPECT_EQ(pairs.size(), 239u);  // a surrogate pair is never cut in half
}

}  // namespace
}  // namespace app
