// The texts around a block that prompts use: earlier blocks of a kind,
// neighbouring paragraphs and a summary's range.
#include <gtest/gtest.h>

#include "model/BookData.h"

namespace {

using Texts = std::vector<std::u16string>;

BookBlock Block(uint32_t id, uint32_t kind, std::u16string text) {
  BookBlock block;
  block.id = id;
  block.kind = kind;
  BlockVersion version;
  version.SetText(std::move(text));
  block.versions.push_back(std::move(version));
  return block;
}

// Ids 1 to 12, each with the text "b" and the id's last digit. Block 4's
// live index points past its versions.
BookData Book() {
  const uint32_t kinds[] = {kBlockSummary, kBlockText, kBlockSummary, kBlockText,    kBlockSummary, kBlockSummary,
                            kBlockText,    kBlockPicture, kBlockSummary, kBlockText, kBlockLore,    kBlockText};
  BookData book;
  for (uint32_t id = 1; id <= 12; ++id) {
    book.blocks.push_back(Block(id, kinds[id - 1], u"b" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10))));
  }
  book.blocks[3].liveIndex = 1;
  return book;
}

TEST(BookContextTest, BlocksOfAKindBefore) {
  const BookData book = Book();
  EXPECT_EQ(book.CollectBlockTextsBefore(10, kBlockSummary, 0), (Texts{u"b1", u"b3", u"b5", u"b6", u"b9"}));
  EXPECT_EQ(book.CollectBlockTextsBefore(10, kBlockSummary, 2), (Texts{u"b6", u"b9"}));
  EXPECT_EQ(book.CollectBlockTextsBefore(10, kBlockSummary, 9), book.CollectBlockTextsBefore(10, kBlockSummary, 0));
  EXPECT_EQ(book.CollectBlockTextsBefore(10, kBlockSummary, -1).size(), 5u);
  EXPECT_TRUE(book.CollectBlockTextsBefore(1, kBlockSummary, 0).empty());
  EXPECT_TRUE(book.CollectBlockTextsBefore(10, kBlockPicture, 0).empty());
  EXPECT_TRUE(book.CollectBlockTextsBefore(99, kBlockSummary, 0).empty());
}

TEST(BookContextTest, NeighbouringParagraphs) {
  BookData book = Book();
  book.blocks[1].versions[0].SetText(u"");
  // Text blocks: 2 (empty), 4 (no live text), 7, 10, 12.
  EXPECT_EQ(book.CollectPreviousParagraphTexts(10, 5), (Texts{u"b7"}));
  EXPECT_EQ(book.CollectPreviousParagraphTexts(12, 1), (Texts{u"b0"}));
  EXPECT_EQ(book.CollectPreviousParagraphTexts(12, 2), (Texts{u"b7", u"b0"}));
  EXPECT_EQ(book.CollectFollowingParagraphTexts(2, 2), (Texts{u"b7", u"b0"}));
  EXPECT_EQ(book.CollectFollowingParagraphTexts(7, 9), (Texts{u"b0", u"b2"}));
  EXPECT_TRUE(book.CollectPreviousParagraphTexts(12, 0).empty());
  EXPECT_TRUE(book.CollectFollowingParagraphTexts(7, -2).empty());
  EXPECT_TRUE(book.CollectFollowingParagraphTexts(99, 2).empty());
}

TEST(BookContextTest, SummaryRange) {
  const BookData book = Book();
  EXPECT_EQ(book.GetSummaryRangeText(9), u"b7");          // from summary 6: 7 (8 is a picture)
  EXPECT_EQ(book.GetSummaryRangeText(1), u"");            // the book's first block
  EXPECT_EQ(book.GetSummaryRangeText(3), u"b2");
  EXPECT_EQ(book.GetSummaryRangeText(5), u"");            // block 4 has no live text
  EXPECT_EQ(book.GetSummaryRangeText(10), u"");           // not a summary
  EXPECT_EQ(book.GetSummaryRangeText(99), u"");
  BookData joined = Book();
  joined.blocks[8].kind = kBlockText;                     // 9 becomes text: 12's range is not a summary
  joined.blocks[11].kind = kBlockSummary;
  EXPECT_EQ(joined.GetSummaryRangeText(12), u"b7\n\nb9\n\nb0");
}

}  // namespace
