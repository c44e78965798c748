// Hit tests of the card controls and words, the selected text and the search
// of one laid-out block.
#include "BlockViewTestSupport.h"
#include "blockview/BlockFind.h"
#include "platform/TextConvert.h"

namespace blockview {
namespace {

using test::RendererTest;

// The word atoms of a block in reading order.
std::vector<const LineAtom*> Words(const BlockLayout& layout) {
  std::vector<const LineAtom*> words;
  for (const LayoutLine& row : layout.rows)
    for (const LineAtom& atom : row.atoms)
      if (atom.kind != 2 && atom.kind != 3) words.push_back(&atom);
  return words;
}

TEST_F(RendererTest, ControlHitTestsNeedTheirFlags) {
  BookData book = test::MakeBook({{u"One block.", kStructureBody, kBlockText, u"a note"}, {u"Two blocks."}});
  book.selectedBlockId = 1;
  Attach(book);
  R().Reflow();
  R().scrollY = 5;
  const BlockLayout& first = R().layouts[0];
  auto centre = [&](const Rect& r) { return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2 - 5}; };
  auto [cx, cy] = centre(first.card);
  EXPECT_EQ(R().HitBlock(cx, cy), 1u);
  EXPECT_EQ(R().HitBlock(cx, cy + 5 + 10000), 0u);
  auto [dx, dy] = centre(first.deleteButton);
  EXPECT_EQ(R().HitDeleteButton(dx, dy), 1u);
  auto [lx, ly] = centre(first.label);
  EXPECT_EQ(R().HitNote(lx, ly), 1u);
  // Not selected: no delete button; no note: no label hit.
  const BlockLayout& second = R().layouts[1];
  auto [sx, sy] = centre(second.deleteButton);
  EXPECT_EQ(R().HitDeleteButton(sx, sy), 0u);
  auto [nx, ny] = centre(second.label);
  EXPECT_EQ(R().HitNote(nx, ny), 0u);

  // Drag handles only in rearrange mode.
  auto [gx, gy] = centre(first.gutter);
  EXPECT_EQ(R().HitDragHandle(gx, gy), 0u);
  R().rearrangeMode = true;
  EXPECT_EQ(R().HitDragHandle(gx, gy), 1u);

  // The gutter column hits the block, but not inside its label strip.
  EXPECT_EQ(R().HitGutter(gx, gy), 1u);
  EXPECT_EQ(R().HitGutter(first.label.left + 2, first.label.bottom - 2 - 5), 0u);
  EXPECT_EQ(R().HitGutter(40, gy), 0u);

  EXPECT_EQ(R().BlocksInSpan(second.card.bottom, first.card.top), (std::vector<uint32_t>{1, 2}));
  EXPECT_TRUE(R().HitAddBlockArea(R().addBlockRect.left + 1, R().addBlockRect.top + 1 - 5));
}

TEST_F(RendererTest, WordHitsAndNearestWords) {
  BookData book = test::MakeBook({{u"alpha beta gamma delta"}});
  Attach(book);
  R().Reflow();
  const BlockLayout& layout = R().layouts[0];
  const auto words = Words(layout);
  ASSERT_EQ(words.size(), 4u);
  int32_t index = 7;
  const Rect& beta = words[1]->rectangle;
  EXPECT_TRUE(R().HitWord(beta.left + 1, beta.top + 1, 1, index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(R().HitWord(beta.left + 1, beta.top + 1, 99, index));
  EXPECT_EQ(index, -1);
  EXPECT_TRUE(R().NearestWordBefore(10, layout.card.bottom + 500, 1, index));
  EXPECT_EQ(index, 3);
  EXPECT_TRUE(R().NearestWordBefore(10, layout.card.top - 100, 1, index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(R().NearestWordBefore(beta.left + 3, beta.top, 1, index));
  EXPECT_EQ(index, 1);
}

TEST_F(RendererTest, SelectedTextTakesTheSeparatorsAfterTheLastWord) {
  BookData book = test::MakeBook({{u"The *quick* brown fox."}});
  Attach(book);
  R().Reflow();
  R().highlightBlockId = 1;
  R().highlightFirst = 1;
  R().highlightLast = 1;
  EXPECT_EQ(R().GetSelectedText(), u"quick ");
  R().highlightFirst = 2;
  R().highlightLast = 0;
  EXPECT_EQ(R().GetSelectedText().substr(0, 16), u"The quick brown ");
  R().highlightLast = -1;
  EXPECT_EQ(R().GetSelectedText(), u"");
}

TEST_F(RendererTest, FindInBlockMapsMatchesToWords) {
  BookData book = test::MakeBook({{u"a **big** dog and a big cat"}});
  Attach(book);
  R().Reflow();
  int64_t position = 0, length = 0;
  int32_t firstWord = 0, lastWord = 0;
  // Found in the shown text and in the words shown.
  ASSERT_TRUE(R().FindInBlock(1, u"BIG", 0, false, position, length, firstWord, lastWord));
  EXPECT_EQ(position, 4);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(firstWord, 1);
  EXPECT_EQ(lastWord, 1);
  // From just after the first: the second occurrence and its own word.
  ASSERT_TRUE(R().FindInBlock(1, u"big", size_t(position + 1), false, position, length, firstWord, lastWord));
  EXPECT_EQ(position, 20);
  EXPECT_GT(firstWord, 1);
  EXPECT_FALSE(R().FindInBlock(1, u"BIG", 0, true, position, length, firstWord, lastWord));
  EXPECT_EQ(position, -1);
  // Emphasis marks split the needle from the words shown: mapped by tokens.
  ASSERT_TRUE(R().FindInBlock(1, u"big** dog", 0, false, position, length, firstWord, lastWord));
  EXPECT_EQ(position, 4);
  EXPECT_GE(firstWord, 0);
  EXPECT_GT(lastWord, firstWord);
  EXPECT_FALSE(R().FindInBlock(1, u"", 0, false, position, length, firstWord, lastWord));
  EXPECT_FALSE(R().FindInBlock(42, u"dog", 0, false, position, length, firstWord, lastWord));
}

// Reading mode lays a cut paragraph out in the rows of the block it starts
// in. A word in those rows belongs to the block whose text it comes from: a
// click on it hits that block, and a match found in a continuing block is
// marked on the words of the rows that show it. A word glued over a cut
// without a blank belongs to the block it starts in.
class JoinedParagraphTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    book_ = test::MakeBook({{u"# One", kStructureChapter},
                            {u"The tide came in slowly over the flat sa"},
                            {u"nd. The gulls rose and settled again."},
                            {u"The *lamp* was lit at dusk."},
                            {u"A new paragraph."}});
    book_.blocks[2].continuation = kContinuationDirect;
    book_.blocks[3].continuation = kContinuationSpace;
    Attach(book_);
    R().readingMode = true;
    R().ResetFonts();
    R().Reflow();
  }
  uint32_t Id(size_t index) const { return book_.blocks[index].id; }
  // The word atom of the joined rows with this text.
  const LineAtom* Word(std::u16string_view text) {
    for (const LineAtom* atom : Words(*R().FindLayout(Id(1))))
      if (atom->text == text) return atom;
    return nullptr;
  }
  BookData book_;
};

TEST_F(JoinedParagraphTest, AClickHitsTheBlockThatHoldsTheWord) {
  ASSERT_TRUE(R().FindLayout(Id(2))->rows.empty());
  const struct {
    std::u16string_view word;
    size_t block;
    bool blankAfter;
  } cases[] = {{u"tide", 1, true},   {u"sand", 1, false},  {u"The", 1, true}, {u"gulls", 2, true},
               {u"again", 2, false}, {u"lamp", 3, true}, {u"dusk", 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.word));
    const LineAtom* atom = Word(c.word);
    ASSERT_NE(atom, nullptr);
    const Rect& r = atom->rectangle;
    EXPECT_EQ(R().HitBlock(r.left + 1, (r.top + r.bottom) / 2), Id(c.block));
    EXPECT_EQ(R().HitBlock(r.right - 1, r.bottom - 1), Id(c.block));
    // The blank after a word is still that word's block.
    if (c.blankAfter) {
      EXPECT_EQ(R().HitBlock(r.right + 1, (r.top + r.bottom) / 2), Id(c.block));
    }
  }
  const LayoutLine& next = R().FindLayout(Id(4))->rows.at(0);
  EXPECT_EQ(R().HitBlock(next.atoms[0].rectangle.left + 1, next.atoms[0].rectangle.top + 1), Id(4));
  EXPECT_EQ(R().RowsBlockOf(Id(3)), Id(1));
  EXPECT_EQ(R().RowsBlockOf(Id(4)), Id(4));
  // Rows not yet laid out again after a text changed give the block they
  // belong to rather than a guess.
  const Rect gulls = Word(u"gulls")->rectangle;
  book_.blocks[2].versions[0].SetText(u"nd.");
  EXPECT_EQ(R().HitBlock(gulls.left + 1, gulls.top + 1), Id(1));
  R().Reflow();

  R().readingMode = false;  // every block on its own card again
  R().ResetFonts();
  R().Reflow();
  EXPECT_EQ(R().RowsBlockOf(Id(3)), Id(3));
  const Rect& card = R().FindLayout(Id(2))->card;
  EXPECT_EQ(R().HitBlock(card.left + 20, (card.top + card.bottom) / 2), Id(2));
}

TEST_F(JoinedParagraphTest, AMatchInAContinuingBlockMarksTheWordsThatShowIt) {
  const std::vector<const LineAtom*> words = Words(*R().FindLayout(Id(1)));
  const struct {
    std::u16string_view find;
    size_t block;
    int64_t position;  // in the block's own text
    std::u16string shown;  // the words marked, run together
  } cases[] = {{u"GULLS", 2, 8, u"gulls"},
               {u"settled again", 2, 23, u"settledagain"},
               {u"lamp", 3, 5, u"lamp"},
               {u"lit at", 3, 15, u"litat"},
               {u"dusk.", 3, 22, u"dusk."},
               {u"flat sa", 1, 33, u"flatsand"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.find));
    BlockFindState state;
    state.findText = c.find;
    book_.selectedBlockId = Id(1);
    const std::optional<BlockMatch> match = FindNextInBlocks(R(), book_, state, true);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->blockId, Id(c.block));
    EXPECT_EQ(match->position, c.position);
    ASSERT_GE(match->firstWord, 0);
    ASSERT_LT(size_t(match->lastWord), words.size());
    std::u16string shown;
    for (int32_t w = match->firstWord; w <= match->lastWord; ++w) shown += words[w]->text;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(R().RowsBlockOf(match->blockId), Id(1));
  }
}

}  // namespace
}  // namespace blockview
