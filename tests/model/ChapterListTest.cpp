// Block outline, chapter list, captions and banners.
#include "model/ChapterList.h"

#include <gtest/gtest.h>

#include "model/ChapterNumbering.h"
#include "platform/TextConvert.h"

namespace model {
namespace {

std::string U8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

BookBlock Block(uint8_t structure, std::u16string text, bool numbered = true) {
  BookBlock block;
  block.structure = structure;
  block.numbered = numbered;
  BlockVersion version;
  version.SetText(std::move(text));
  block.versions.push_back(std::move(version));
  return block;
}

BlockOutlineEntry Entry(uint8_t structure, std::u16string firstLine = {}, bool numbered = true) {
  BlockOutlineEntry entry;
  entry.structure = structure;
  entry.isText = true;
  entry.firstLine = std::move(firstLine);
  entry.numbered = numbered;
  return entry;
}

TEST(ChapterList, MarkdownHeadingsAndFirstLines) {
  struct Case {
    std::u16string text;
    int level;  // 0: no heading
  };
  const Case cases[] = {
      {u"#Title", 0},        {u"####### Seven", 0}, {u"## ", 0},   {u"   ", 0},
      {u"  ## Title", 2},    {u"# A\n## B", 1},     {u"#\tTab", 1}, {u"## \r\nText", 0},
      {u"###### Six", 6},    {u"", 0},
  };
  for (const auto& c : cases) {
    int level = -1;
    EXPECT_EQ(IsMarkdownHeading(c.text, &level), c.level > 0) << U8(c.text);
    if (c.level > 0) {
      EXPECT_EQ(level, c.level) << U8(c.text);
    }
  }
  EXPECT_EQ(FirstLineOf(u"one\r\ntwo"), u"one");
  EXPECT_EQ(FirstLineOf(u"one\r\r\n"), u"one\r");
  EXPECT_EQ(FirstLineOf(u"solo"), u"solo");
}

TEST(ChapterList, HeadingLevelOfBlocks) {
  auto styled = Block(kStructureBody, u"Plain words");
  styled.paragraphStyle = kStyleSubtitle;
  styled.kind = kBlockPicture;
  EXPECT_EQ(HeadingLevel(styled), 2);  // the style counts for every kind

  auto versions = Block(kStructureBody, u"# One");
  BlockVersion second;
  second.SetText(u"### Three");
  versions.versions.push_back(second);
  versions.liveIndex = 9;  // clamped to the last version
  EXPECT_EQ(HeadingLevel(versions), 3);

  auto summary = Block(kStructureBody, u"# Not a text block");
  summary.kind = kBlockSummary;
  EXPECT_EQ(HeadingLevel(summary), 0);
  EXPECT_EQ(HeadingLevel(BookBlock{}), 0);
}

TEST(ChapterList, OutlineOfABook) {
  BookData book;
  book.blocks.push_back(Block(kStructureBody, u"Preface line\nmore"));
  book.blocks.push_back(Block(kStructureChapter, u"## Chapter 1: Dawn"));
  book.blocks.push_back(BookBlock{});
  book.blocks.back().kind = kBlockNotes;
  const auto outline = BuildBlockOutline(book);
  ASSERT_EQ(outline.size(), 3u);
  EXPECT_EQ(outline[0].firstLine, u"Preface line");
  EXPECT_EQ(outline[1].structure, kStructureChapter);
  EXPECT_EQ(outline[1].headingLevel, 2);
  EXPECT_TRUE(outline[1].isText);
  EXPECT_FALSE(outline[2].isText);
  EXPECT_EQ(outline[2].firstLine, u"");
}

TEST(ChapterList, NumbersTitlesAndFrontMatter) {
  const std::vector<BlockOutlineEntry> outline = {
      Entry(kStructureBody, u"Preface"),
      Entry(kStructureTitlePage, u"My Book"),
      Entry(kStructureBody, u"Dedication"),
      Entry(kStructureChapter, u"# **Chapter Three:** The _Storm_"),
      Entry(kStructureChapter, u"Interlude", false),
      Entry(kStructureSceneBreak, u""),
      Entry(kStructureChapter, u""),
      Entry(kStructureBody, u"Text"),
  };
  const auto list = BuildChapterList(outline);
  ASSERT_EQ(list.size(), outline.size());
  const bool frontMatter[] = {true, false, true, false, false, false, false, false};
  const int numbers[] = {0, 0, 0, 1, 0, 0, 2, 0};
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].frontMatter, frontMatter[i]) << i;
    EXPECT_EQ(list[i].number, numbers[i]) << i;
  }
  EXPECT_EQ(list[3].title, u"Chapter Three: The Storm");
  EXPECT_EQ(list[3].numberLabel, u"Chapter Three");
  EXPECT_EQ(ParseChapterHeadingNumber(list[3]), u"The Storm");
  EXPECT_EQ(list[4].title, u"Interlude");
  EXPECT_EQ(list[4].numberLabel, u"");

  struct Case {
    size_t index;
    std::u16string caption, banner;
  };
  const Case cases[] = {
      {0, u"", u"FRONT MATTER"},
      {1, u"Title page", u"TITLE PAGE"},
      {3, u"1   The Storm", u"CHAPTER 1 \u00B7 The Storm"},
      {4, u"Interlude", u"CHAPTER \u00B7 Interlude"},
      {5, u"", u"SCENE BREAK"},
      {6, u"Chapter 2", u"CHAPTER 2"},
      {7, u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChapterCaption(list[c.index], u"   "), c.caption) << c.index;
    EXPECT_EQ(StructureBanner(list[c.index], true), c.banner) << c.index;
  }
  EXPECT_EQ(ChapterCaption(list[3], u". "), u"1. The Storm");
  EXPECT_EQ(StructureBanner(list[0], false), u"");

  // Names in lists of chapters: the heading, else the number in the
  // numbering style, "Chapter " and digits when the style shows none.
  EXPECT_EQ(ChapterName(list[3], kNumberingRoman), u"Chapter Three: The Storm");
  EXPECT_EQ(ChapterName(list[4], kNumberingRoman), u"Interlude");
  for (const auto& [style, name] : {std::pair<uint8_t, std::u16string>{kNumberingNone, u"Chapter 2"},
                                    {kNumberingDigits, u"2"},
                                    {kNumberingChapterWords, u"Chapter Two"},
                                    {kNumberingRoman, u"II"},
                                    {uint8_t(77), u"Chapter 2"}})
    EXPECT_EQ(ChapterName(list[6], style), name) << int(style);

  // An unnumbered chapter is captioned by its whole heading: a label that
  // numbers a part of the book ("PART IV") is all the name it has.
  const auto parts = BuildChapterList({Entry(kStructureChapter, u"PART IV", false),
                                       Entry(kStructureChapter, u"## Part Two: Winter", false),
                                       Entry(kStructureChapter, u"II", false)});
  EXPECT_EQ(ChapterCaption(parts[0], u"   "), u"PART IV");
  EXPECT_EQ(ChapterCaption(parts[1], u". "), u"Part Two: Winter");
  EXPECT_EQ(ChapterCaption(parts[2], u"   "), u"II");

  ChapterListEntry untitled;
  untitled.structure = kStructureChapter;
  EXPECT_EQ(ChapterName(untitled, kNumberingChapterWords), u"");
  EXPECT_EQ(ChapterCaption(untitled, u"   "), u"Untitled chapter");
  untitled.structure = kStructurePageBreak;
  EXPECT_EQ(StructureBanner(untitled, true), u"PAGE BREAK");
}

TEST(ChapterList, BookWithoutChaptersIsAllFrontMatter) {
  const auto list = BuildChapterList({Entry(kStructureBody, u"a"), Entry(kStructurePageBreak), Entry(kStructureBody)});
  EXPECT_TRUE(list[0].frontMatter);
  EXPECT_FALSE(list[1].frontMatter);
  EXPECT_TRUE(list[2].frontMatter);
  for (const auto& entry : list) EXPECT_EQ(entry.number, 0);
}

}  // namespace
}  // namespace model
