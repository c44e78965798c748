// Find next across the blocks with wrap-around, the scroll to a match, the
// dialogs' stored values and the replacement's scope and message.
#include "BlockViewTestSupport.h"
#include "blockview/BlockFind.h"

namespace blockview {
namespace {

using test::RendererTest;

class BlockFindTest : public RendererTest {
 protected:
  void Open(std::vector<test::BlockSpec> specs, uint32_t current) {
    book_ = test::MakeBook(specs);
    book_.selectedBlockId = current;
    Attach(book_);
    R().Reflow();
  }
  // Runs find next and remembers the match, as the pane does.
  std::optional<BlockMatch> Next(bool restart = false) {
    auto match = FindNextInBlocks(R(), book_, state_, restart);
    if (match) RememberMatch(state_, *match);
    return match;
  }
  BookData book_;
  BlockFindState state_;
};

TEST_F(BlockFindTest, FindNextWalksOnFromTheCurrentBlockAndWrapsAround) {
  Open({{u"alpha beta"}, {u"gamma"}, {u"beta delta beta"}, {u"epsilon"}}, 3);
  AcceptFindDialog(state_, u"Beta", false);
  struct Step {
    bool restart;
    uint32_t block;
    int64_t position;
    int32_t firstWord;
  } steps[] = {
      {true, 3, 0, 0},    // the current block from its start
      {false, 3, 11, 2},  // on in the same block
      {false, 1, 6, 1},   // past the end of the book, around to the first block
      {false, 3, 0, 0},   // and on to the current block again
      {true, 3, 0, 0},    // a restart begins at the current block again
  };
  for (const Step& step : steps) {
    const auto match = Next(step.restart);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->blockId, step.block);
    EXPECT_EQ(match->position, step.position);
    EXPECT_EQ(match->length, 4);
    EXPECT_EQ(match->firstWord, step.firstWord);
    EXPECT_EQ(match->lastWord, step.firstWord);
  }
  state_.matchCase = true;
  EXPECT_FALSE(Next(true));
}

TEST_F(BlockFindTest, OverlappingMatchesAdvanceByTheirLength) {
  Open({{u"aaaa"}, {u"baab"}}, 1);
  AcceptFindDialog(state_, u"aa", true);
  std::vector<std::pair<uint32_t, int64_t>> found;
  for (int i = 0; i < 4; ++i) {
    const auto match = Next(i == 0);
    ASSERT_TRUE(match);
    found.emplace_back(match->blockId, match->position);
  }
  const std::vector<std::pair<uint32_t, int64_t>> expected = {{1, 0}, {1, 2}, {2, 1}, {1, 0}};
  EXPECT_EQ(found, expected);
}

TEST_F(BlockFindTest, TheStartBlockIsNotSearchedBeforeItsStartOffset) {
  Open({{u"cat and cat"}}, 1);
  AcceptFindDialog(state_, u"cat", false);
  ASSERT_TRUE(Next(true));
  ASSERT_EQ(Next()->position, 8);
  EXPECT_FALSE(Next());  // the earlier "cat" waits for a restart
  EXPECT_EQ(Next(true)->position, 0);
}

TEST_F(BlockFindTest, AGoneMatchBlockStartsAtTheCurrentBlock) {
  Open({{u"one x"}, {u"two x"}, {u"three x"}}, 2);
  AcceptFindDialog(state_, u"x", false);
  state_.lastMatchBlockId = 99;  // deleted since
  state_.lastMatchPos = 4;
  state_.lastMatchLength = 1;
  const auto match = Next();
  ASSERT_TRUE(match);
  EXPECT_EQ(match->blockId, 2u);
  EXPECT_EQ(match->position, 4);

  book_.selectedBlockId = 0;  // no current block: the first block
  state_.ResetLastMatch();
  EXPECT_EQ(Next()->blockId, 1u);
}

TEST_F(BlockFindTest, NothingToSearch) {
  Open({{u"text"}}, 1);
  EXPECT_FALSE(Next(true));  // no search text
  AcceptFindDialog(state_, u" \t\r\n", false);
  EXPECT_TRUE(state_.findText.empty());
  EXPECT_FALSE(Next(true));
  BookData empty;
  state_.findText = u"text";
  EXPECT_FALSE(FindNextInBlocks(R(), empty, state_, true));
}

TEST(BlockFindDialogs, StoreTrimmedSearchTextAndTheReplacementAsTyped) {
  BlockFindState state;
  AcceptFindDialog(state, u"  needle\n", true);
  EXPECT_EQ(state.findText, u"needle");
  EXPECT_TRUE(state.matchCase);
  AcceptReplaceDialog(state, u"\tpin ", u"   ", false, true);
  EXPECT_EQ(state.findText, u"pin");
  EXPECT_EQ(state.replaceText, u"   ");  // blanks are a replacement too
  EXPECT_FALSE(state.matchCase);
  EXPECT_TRUE(state.wholeWord);
}

TEST_F(BlockFindTest, MatchScrollPositionBringsTheWordsIntoView) {
  Open({{u"first words here"}}, 1);
  const BlockLayout& layout = R().layouts[0];
  Rect word;  // word 1, "words"
  int32_t index = 0;
  for (const LayoutLine& row : layout.rows)
    for (const LineAtom& atom : row.atoms) {
      if (atom.kind == 2 || atom.kind == 3) continue;
      if (index++ == 1) word = atom.rectangle;
    }
  ASSERT_FALSE(word.IsEmpty());
  const int32_t reserve = 30, height = 400;
  // Visible: unchanged.
  EXPECT_EQ(MatchScrollPosition(layout, 1, 1, 0, reserve, height), 0);
  // Scrolled past it: back up to its top less the reserve, not above 0.
  EXPECT_EQ(MatchScrollPosition(layout, 1, 1, word.top, reserve, height), std::max(0, word.top - reserve));
  // Above it: down until its bottom is 42 pixels above the view's bottom.
  EXPECT_EQ(MatchScrollPosition(layout, 1, 1, word.bottom - 1000, 0, height), word.bottom - height + 42);
  // The range may be given backwards; words past the block give nothing.
  EXPECT_EQ(MatchScrollPosition(layout, 2, 0, 0, reserve, height), 0);
  EXPECT_FALSE(MatchScrollPosition(layout, 7, 9, 0, reserve, height));
  EXPECT_FALSE(MatchScrollPosition(layout, -1, 1, 0, reserve, height));
}

TEST(ReplaceInScope, MessagesAndTheBlockPassedOn) {
  struct Case {
    const char* name;
    std::u16string_view scope;
    uint32_t current;
    uint32_t occurrences, blocks;  // what the document reports
    bool called;
    uint32_t blockPassed;
    std::u16string message;
  } cases[] = {
      {"whole book", kScopeEntireDocument, 4, 6, 3, true, 0, u"Replaced 6 occurrence(s) in 3 block(s)."},
      {"one in one", kScopeEntireDocument, 0, 1, 1, true, 0, u"Replaced 1 occurrence(s) in 1 block(s)."},
      {"selected block", kScopeSelectedBlock, 4, 2, 1, true, 4, u"Replaced 2 occurrence(s) in 1 block(s)."},
      {"nothing found", kScopeEntireDocument, 4, 0, 0, true, 0, u"No matches found."},
      {"nothing in the block", kScopeSelectedBlock, 4, 0, 0, true, 4, u"No matches found."},
      {"no current block", kScopeSelectedBlock, 0, 5, 5, false, 0, u"No block is selected, so nothing was replaced."},
      {"unknown scope text", u"selected block", 4, 1, 1, true, 0, u"Replaced 1 occurrence(s) in 1 block(s)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockFindState state;
    AcceptReplaceDialog(state, u"cat", u"  ", true, true);
    bool called = false;
    uint32_t passed = 99;
    const ReplaceOutcome outcome =
        ReplaceInScope(state, c.scope, c.current,
                       [&](std::u16string_view find, std::u16string_view replacement, bool matchCase, bool wholeWord,
                           uint32_t blockId, uint32_t& blocksChanged) {
                         called = true;
                         passed = blockId;
                         EXPECT_EQ(find, u"cat");
                         EXPECT_EQ(replacement, u"  ");
                         EXPECT_TRUE(matchCase && wholeWord);
                         blocksChanged = c.blocks;
                         return c.occurrences;
                       });
    EXPECT_EQ(called, c.called);
    if (c.called) {
      EXPECT_EQ(passed, c.blockPassed);
    }
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.replaced, c.called ? c.occurrences : 0u);
  }
  // An empty search text reaches nothing and says nothing.
  BlockFindState empty;
  const ReplaceOutcome none = ReplaceInScope(empty, kScopeEntireDocument, 1, [](auto, auto, bool, bool, uint32_t,
                                                                                uint32_t&) -> uint32_t {
    ADD_FAILURE() << "called";
    return 0;
  });
  EXPECT_TRUE(none.message.empty());
}

}  // namespace
}  // namespace blockview
