// Numbers typed into the settings forms, and the Word Count report.
#include <gtest/gtest.h>

#include "app/ChapterOutline.h"
#include "app/EditorsCopyScope.h"
#include "app/SettingsNumbers.h"
#include "app/WordCountReport.h"

namespace app {
namespace {

TEST(SettingsNumbers, ParseUnsignedAtMost) {
  struct Case {
    std::u16string_view text;
    uint32_t expected;
  };
  // fallback 7, maximum 1000
  const Case cases[] = {
      {u"abc", 7},
      {u"", 7},
      {u"   ", 7},
      {u"5000", 1000},
      {u"1000", 1000},
      {u"  42x", 42},
      {u"\t\n 9", 9},
      {u"0", 0},
      {u"007", 7},
      {u"+5", 5},
      {u"+", 7},
      {u"+ 5", 7},
      {u"-1", 1000},  // negated modulo 2^32: a huge number
      {u"-999", 1000},
      {u"  -0", 0},
      {u"-", 7},
      {u"- 1", 7},
      {u"x42", 7},
      {u"99999999999999999999999999", 1000},
      {u"4294967297", 1000},  // does not wrap around to 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseUnsignedAtMost(c.text, 7, 1000), c.expected) << std::string(c.text.begin(), c.text.end());
  }
  EXPECT_EQ(ParseUnsignedAtMost(u"4294967295", 0, 4294967295u), 4294967295u);
  EXPECT_EQ(ParseUnsignedAtMost(u"4294967296", 0, 4294967295u), 4294967295u);
  EXPECT_EQ(ParseUnsignedAtMost(u"-1", 0, 4294967295u), 4294967295u);
  EXPECT_EQ(ParseUnsignedAtMost(u"-4294967295", 0, 4294967295u), 1u);
  EXPECT_EQ(ParseUnsignedAtMost(u"-4294967296", 0, 4294967295u), 4294967295u);
}

BookBlock Block(uint32_t id, uint32_t kind, uint8_t structure, std::u16string text) {
  BookBlock block = MakeTextBlock(id, structure, std::move(text));
  block.kind = kind;
  return block;
}

TEST(WordCountReport, TotalsChaptersAndSupportBlocks) {
  BookData book;
  EXPECT_EQ(BuildWordCountReport(book, BuildChapterOutline(book)), u"Manuscript total: 0 words\n\n");

  book.blocks = {Block(1, kBlockText, kStructureBody, u"Two words."),
                 Block(2, kBlockText, kStructureChapter, u"# The Storm\nRain fell hard."),
                 Block(3, kBlockNotes, kStructureBody, u"Not counted here."),
                 Block(4, kBlockSummary, kStructureBody, u"A short summary.")};
  // A long chapter: the count has thousands separators.
  std::u16string many;
  for (int i = 0; i < 1234; ++i) many += u"word ";
  book.blocks.push_back(Block(5, kBlockText, kStructureChapter, u"Long"));
  book.blocks.push_back(Block(6, kBlockText, kStructureBody, many));
  // The live index beyond the end counts the last version.
  book.blocks[3].liveIndex = 5;
  const auto outline = BuildChapterOutline(book);
  ASSERT_EQ(outline.size(), 3u);
  // The blocks before the first chapter have no caption: their row starts
  // with the dash.
  EXPECT_TRUE(outline[0].frontMatter && outline[0].caption.empty());
  const std::u16string expected = u"Manuscript total: 1,242 words\n\n"
                                  u"  \u2014  2 words (1 blocks)\n" + outline[1].caption +
                                  u"  \u2014  5 words (1 blocks)\n" + outline[2].caption +
                                  u"  \u2014  1,235 words (2 blocks)\n"
                                  u"\nSupport blocks (Summary/Lore/Outline/Notes): 6 words \u2014 not counted in "
                                  u"the total\n";
  EXPECT_EQ(BuildWordCountReport(book, outline), expected);
}

}  // namespace
}  // namespace app
