// Tests of the book-wide quote pass: which blocks become paragraphs, where
// quotations stop carrying over, the order of findings and the snippets.
#include "language/QuoteReview.h"

#include <gtest/gtest.h>

#include "platform/TextConvert.h"

namespace language {
namespace {

// Builds small books of blocks in memory and checks what the quote pass makes of them against
// expectations written out by hand. Most tests take the same path: Block makes the input,
// CollectQuoteReviewItems flattens it into paragraphs, and ConvertBookQuoteStyle reports on those
// by paragraph index. The place test instead compares two per-block functions with a walk that
// carries the open quotations along itself. The counter below is shared by the whole test program,
// so versions get distinct ids whichever test builds them.
uint32_t nextVersionId = 100;

// The defaults describe a plain body paragraph, so a test spells out just what differs. An empty
// texts list gives a block with no versions at all. liveIndex counts from zero, while the
// versionNumber the tests expect counts from one: index 1 of E1, E2, E3 is version 2.
BookBlock Block(uint32_t id, std::vector<std::u16string> texts, uint8_t structure = kStructureBody,
                uint32_t kind = kBlockText, int32_t style = kStyleParagraph, uint32_t liveIndex = 0) {
  BookBlock block;
  block.id = id;
  block.kind = kind;
  block.structure = structure;
  block.paragraphStyle = style;
  block.liveIndex = liveIndex;
  for (auto& text : texts) {
    BlockVersion version;
    version.id = nextVersionId++;
    version.SetText(std::move(text));
    block.versions.push_back(std::move(version));
  }
  return block;
}

// Default settings: the tests expect double marks to hold the outer quotation and single marks the
// nested one.
QuoteSettings Us() { return QuoteSettings{}; }

TEST(QuoteReview, CollectsParagraphsWithResets) {
  // Blocks 5, 7, 13 and 14 give no paragraph: a break of bare asterisks, a picture, a summary and
  // a block without versions. Block 12 is a scene break too, but its words keep it in the list.
  const std::vector<BookBlock> blocks = {
      Block(1, {u"A"}),
      Block(2, {u"B"}),
      Block(3, {u"Title"}, kStructureBody, kBlockText, kStyleHeading),
      Block(4, {u"C"}),
      Block(5, {u"* * *"}, kStructureSceneBreak),
      Block(6, {u"D"}),
      Block(7, {u""}, kStructureBody, kBlockPicture),
      Block(8, {u"E1", u"E2", u"E3"}, kStructureBody, kBlockText, kStyleParagraph, 1),
      Block(9, {u"Chapter"}, kStructureChapter),
      Block(10, {u"F"}),
      Block(11, {u"# Heading"}),
      Block(12, {u"Interlude"}, kStructureSceneBreak),
      Block(13, {u"G"}, kStructureBody, kBlockSummary),
      Block(14, {}),
      Block(15, {u"H"}),
  };
  struct Expected {
    std::u16string text;
    bool reset;
    bool live;
    uint32_t versionNumber;
    uint32_t chapter;
  };
  // B is the one paragraph that does not reset, as it directly follows another plain paragraph. C
  // follows a heading, D a break and E2 a picture. Block 8 lists its live version first, then E1
  // and E3, which reset because they belong to no running text. The chapter number rises at the
  // chapter block itself, not after it.
  const Expected expected[] = {
      {u"A", true, true, 1, 0},  {u"B", false, true, 1, 0},       {u"Title", true, true, 1, 0},
      {u"C", true, true, 1, 0},  {u"D", true, true, 1, 0},        {u"E2", true, true, 2, 0},
      {u"E1", true, false, 1, 0}, {u"E3", true, false, 3, 0},     {u"Chapter", true, true, 1, 1},
      {u"F", true, true, 1, 1},  {u"# Heading", true, true, 1, 1}, {u"Interlude", true, true, 1, 1},
      {u"H", true, true, 1, 1},
  };
  const auto paragraphs = CollectQuoteReviewItems(blocks, true);
  // Must stop the test on a mismatch, since the loop indexes expected by the size of the other
  // list.
  ASSERT_EQ(paragraphs.size(), std::size(expected));
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    SCOPED_TRACE(platform::Utf16ToUtf8(expected[i].text));
    EXPECT_EQ(paragraphs[i].text, expected[i].text);
    EXPECT_EQ(paragraphs[i].resetBefore, expected[i].reset);
    EXPECT_EQ(paragraphs[i].live, expected[i].live);
    EXPECT_EQ(paragraphs[i].versionNumber, expected[i].versionNumber);
    EXPECT_EQ(paragraphs[i].chapterNumber, expected[i].chapter);
  }
  // Without the other versions E1 and E3 drop out, leaving 11 of the 13.
  EXPECT_EQ(CollectQuoteReviewItems(blocks, false).size(), std::size(expected) - 2);
}

TEST(QuoteReview, QuotationsCarryUntilAHeading) {
  const auto carried = CollectQuoteReviewItems({Block(1, {u"“Open speech,"}), Block(2, {u"“goes on.”"})}, false);
  // The first paragraph never closes its mark, yet it is no problem: the next one opens with a
  // mark again, which continues the same speech.
  EXPECT_TRUE(ConvertBookQuoteStyle(carried, Us(), kQuoteListProblems).empty());
  EXPECT_EQ(QuoteCarryBefore(carried, 1, Us()), QuoteCarryState{true});
  EXPECT_TRUE(QuoteCarryBefore(carried, 0, Us()).empty());
  EXPECT_EQ(NextLiveParagraphText(carried, 0), u"“goes on.”");

  // Each cut stands between the same two halves of a speech, so the opening half now counts as
  // unclosed and nothing reaches the closing half.
  for (const auto& cut : {Block(9, {u"## Head"}), Block(9, {u"* * *"}, kStructureSceneBreak),
                          Block(9, {u"note"}, kStructureBody, kBlockNotes)}) {
    const auto paragraphs =
        CollectQuoteReviewItems({Block(1, {u"“Open speech,"}), cut, Block(2, {u"“goes on.”"})}, false);
    const auto items = ConvertBookQuoteStyle(paragraphs, Us(), kQuoteListProblems);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].paragraphIndex, 0u);
    EXPECT_EQ(items[0].mark.problem, kQuoteProblemUnclosed);
    // The heading stays in the list as a paragraph while the asterisk break does not, so the
    // closing half is addressed as the last paragraph and not by a fixed index.
    EXPECT_TRUE(QuoteCarryBefore(paragraphs, paragraphs.size() - 1, Us()).empty());
    EXPECT_TRUE(NextLiveParagraphText(paragraphs, 0).empty());
  }
}

// A block's place, read only from its neighbours, is the one the book-wide
// pass gives it and the one the walk over all blocks gives it: the same
// quotations carried in and the same next text, for every block of a book
// whose quotations run on over several paragraphs, nested, behind block
// quote markers and across narration, headings, breaks and other kinds of
// block.
TEST(QuoteReview, APlaceOfABlockIsTheBookWidePassOnes) {
  const std::vector<BookBlock> blocks = {
      Block(1, {u"“He said, ‘the first part,"}),
      Block(2, {u"‘and the second,"}),
      Block(3, {u"Narration, “not speech."}),
      Block(4, {u"“New speech,"}),
      Block(5, {u"draft", u"*“goes on,"}, kStructureBody, kBlockText, kStyleParagraph, 1),
      Block(6, {u">\n> “and on,\n>\n> “in a letter,"}),
      Block(7, {u"```\n“code\n```"}),
      Block(8, {u"“and ends.”"}),
      Block(9, {u"“Cut by a heading,"}),
      Block(10, {u"## Heading"}),
      Block(11, {u"“fresh,"}),
      Block(12, {u"* * *"}, kStructureSceneBreak),
      Block(13, {u"“after the break,"}),
      Block(14, {u"summary"}, kStructureBody, kBlockSummary),
      Block(15, {u"“after the summary,"}),
      Block(16, {u"‘single, not the double,"}),
      Block(17, {u"‘one more.’"}),
  };
  const auto paragraphs = CollectQuoteReviewItems(blocks, false);
  const std::vector<BlockQuotePlace> places = QuotePlacesOfBlocks(blocks, Us());
  ASSERT_EQ(places.size(), blocks.size());
  // The reference walk: running holds the quotations open before the current paragraph, outermost
  // first, and starts empty as a book does.
  QuoteCarryState running;
  size_t paragraph = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    SCOPED_TRACE("block " + std::to_string(blocks[b].id));
    const BlockQuotePlace place = QuotePlaceOfBlock(blocks, b, Us());
    EXPECT_EQ(places[b].inChain, place.inChain);
    EXPECT_EQ(places[b].carryIn, place.carryIn);
    EXPECT_EQ(places[b].nextText, place.nextText);
    // Without other versions a block gives at most one paragraph, and both lists keep book order,
    // so a single index pairs them. A block whose id is not next in line has no place in the
    // chain.
    const bool inChain = paragraph < paragraphs.size() && paragraphs[paragraph].blockId == blocks[b].id;
    ASSERT_EQ(place.inChain, inChain);
    if (!inChain) continue;
    // Clearing comes before the comparison, because the expected carry is the one left after a
    // heading or break has cut it.
    if (paragraphs[paragraph].resetBefore) running.clear();
    const auto next = NextLiveParagraphText(paragraphs, paragraph);
    EXPECT_EQ(place.carryIn, running);
    EXPECT_EQ(QuoteCarryBefore(paragraphs, paragraph, Us()), running);
    EXPECT_EQ(place.nextText, next);
    // The next text is part of the input: whether an open quotation goes on depends on how the
    // following paragraph begins.
    running = AnalyzeQuoteMarks(paragraphs[paragraph].text, Us(), running, next).carryOut;
    ++paragraph;
  }
  EXPECT_EQ(paragraph, paragraphs.size());
  // Block 1 leaves a double quotation open with a single one inside it, so block 2 starts with
  // both. Block 8 still starts inside the double quotation of block 6, although a code block
  // stands between them.
  EXPECT_EQ(QuotePlaceOfBlock(blocks, 1, Us()).carryIn, (QuoteCarryState{true, false}));
  EXPECT_EQ(QuotePlaceOfBlock(blocks, 7, Us()).carryIn, QuoteCarryState{true});
  // An index one past the end is answered with no place.
  EXPECT_FALSE(QuotePlaceOfBlock(blocks, blocks.size(), Us()).inChain);
}

TEST(QuoteReview, ListsLiveVersionsFirstThenOtherVersionsByNumber) {
  // The live texts are “Open, and “closing.”, which pair up across the blocks and give no finding.
  // The others are ‘One’ as version 2, ‘Two’ as version 3 and ‘Three’ as version 1, so ‘Three’
  // comes first although its block comes second.
  const std::vector<BookBlock> blocks = {
      Block(1, {u"“Open,", u"‘One’", u"‘Two’"}),
      Block(2, {u"‘Three’", u"“closing.”"}, kStructureBody, kBlockText, kStyleParagraph, 1),
  };
  const auto paragraphs = CollectQuoteReviewItems(blocks, true);
  const auto items = ConvertBookQuoteStyle(paragraphs, Us(), kQuoteListProblems);
  std::vector<std::pair<std::u16string, uint64_t>> got;
  // paragraphIndex points into the collected list, which stays in block order; the findings alone
  // are sorted differently.
  for (const auto& item : items) got.emplace_back(paragraphs[item.paragraphIndex].text, item.mark.position);
  const std::vector<std::pair<std::u16string, uint64_t>> expected = {
      {u"‘Three’", 0}, {u"‘Three’", 6}, {u"‘One’", 0}, {u"‘One’", 4}, {u"‘Two’", 0}, {u"‘Two’", 4}};
  EXPECT_EQ(got, expected);

  // Converting to British changes every curly mark of the live chain.
  const QuoteSettings british{kQuoteStyleBritish, {}, true};
  const auto changes = ConvertBookQuoteStyle(CollectQuoteReviewItems(blocks, false), british, kQuoteListChanges);
  // One mark in “Open, and two in “closing.”; the single-quoted versions are not collected here.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].mark.fix, u'‘');
  EXPECT_EQ(changes[2].mark.fix, u'’');
}

TEST(QuoteReview, ContextSnippets) {
  const std::u16string longText =
      u"0123456789012345678901234567890123456789 \"quoted\" 0123456789012345678901234567890123456789";
  // Thirty characters are kept on either side of the marked one, with dots where text was cut: the
  // snippet begins at index 11 for a mark at 41.
  EXPECT_EQ(QuoteContextSnippet(longText, 41),
            u"...12345678901234567890123456789 [\"]quoted\" 0123456789012345678901...");
  // Line breaks and tabs become spaces, and a text that fits whole gets no dots.
  EXPECT_EQ(QuoteContextSnippet(u"a\n'b\tc'", 2), u"a [']b c'");
  // A position past the end gives an empty snippet.
  EXPECT_EQ(QuoteContextSnippet(u"x", 5), u"");
}

}  // namespace
}  // namespace language
