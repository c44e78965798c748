#include <gtest/gtest.h>

#include "DocumentTestSupport.h"

using namespace docsupport;

namespace {

std::vector<std::u16string> Abc() { return {u"A", u"B", u"C"}; }

TEST(BlockOperationsTest, NewTextBlockTakesTheNextIds) {
  CBrindlecastDoc doc;
  doc.nextBlockId = 7;
  doc.nextVersionId = 20;
  const BookBlock block = doc.NewTextBlock(u"two words", u"a note");
  EXPECT_EQ(block.id, 7u);
  EXPECT_EQ(block.kind, kBlockText);
  EXPECT_EQ(block.note, u"a note");
  EXPECT_TRUE(block.numbered);
  ASSERT_EQ(block.versions.size(), 1u);
  EXPECT_EQ(block.versions[0].id, 20u);
  EXPECT_EQ(block.versions[0].wordCount, 2u);
  EXPECT_EQ(doc.nextBlockId, 8u);
  EXPECT_EQ(doc.nextVersionId, 21u);
}

TEST(BlockOperationsTest, MoveBlockToInsertionPositions) {
  struct Case {
    size_t from, position;
    std::vector<std::u16string> order;
    bool recorded;
  };
  const Case cases[] = {
      {0, 1, {u"A", u"B", u"C"}, false},  // right after itself: no move
      {0, 0, {u"A", u"B", u"C"}, false},
      {2, 0, {u"C", u"A", u"B"}, true},
      {0, 3, {u"B", u"C", u"A"}, true},
      {0, 99, {u"B", u"C", u"A"}, true},
      {1, 3, {u"A", u"C", u"B"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.position);
    TestDoc t(Abc());
    const uint32_t id = t.Id(c.from);
    EXPECT_TRUE(t.doc.MoveBlock(id, c.position));
    EXPECT_EQ(LiveTexts(t.doc.book), c.order);
    EXPECT_EQ(t.doc.UndoSteps().size(), c.recorded ? 1u : 0u);
    if (c.recorded) {
      EXPECT_EQ(t.doc.book.selectedBlockId, id);
    }
  }
  TestDoc empty;
  EXPECT_FALSE(empty.doc.MoveBlock(1, 0));
}

TEST(BlockOperationsTest, DeleteBlockSelectsTheNeighbour) {
  struct Case {
    std::vector<std::u16string> texts;
    size_t deleted;
    const char16_t* selectedText;  // null: no selection
  };
  const Case cases[] = {
      {Abc(), 0, u"B"},
      {Abc(), 1, u"C"},
      {Abc(), 2, u"B"},  // the last: the new last
      {{u"only"}, 0, nullptr},
  };
  for (const auto& c : cases) {
    TestDoc t(c.texts);
    t.doc.book.selectedBlockId = t.Id(c.deleted);
    ASSERT_TRUE(t.doc.DeleteBlock(t.Id(c.deleted)));
    if (!c.selectedText) {
      EXPECT_EQ(t.doc.book.selectedBlockId, 0u);
    } else {
      ASSERT_NE(t.doc.book.FindBlock(t.doc.book.selectedBlockId), nullptr);
      EXPECT_EQ(t.doc.book.FindBlock(t.doc.book.selectedBlockId)->LiveVersion()->text, c.selectedText);
    }
  }
}

TEST(BlockOperationsTest, DeleteBlocksSkipsUnknownIdsAndSelectsTheFirst) {
  TestDoc t({u"A", u"B", u"C", u"D"});
  t.doc.book.selectedBlockId = t.Id(2);
  t.doc.DeleteBlocks({t.Id(2), 999, t.Id(0)});
  EXPECT_EQ(LiveTexts(t.doc.book), (std::vector<std::u16string>{u"B", u"D"}));
  EXPECT_EQ(t.doc.book.selectedBlockId, t.Id(0));
  t.doc.DeleteBlocks({});
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
}

TEST(BlockOperationsTest, ReorderBlocksMovesInBookOrder) {
  struct Case {
    const char* name;
    std::vector<size_t> moved;
    int target;  // index, or -1 for id 0
    std::vector<std::u16string> order;
    const char16_t* selected;  // the first moved block in book order
  };
  const Case cases[] = {
      {"after a target", {3, 0}, 2, {u"B", u"C", u"A", u"D", u"E"}, u"A"},
      {"to the start", {4, 2}, -1, {u"C", u"E", u"A", u"B", u"D"}, u"C"},
      {"to the end", {0, 1}, 4, {u"C", u"D", u"E", u"A", u"B"}, u"A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoc t({u"A", u"B", u"C", u"D", u"E"});
    std::vector<uint32_t> ids;
    for (size_t index : c.moved) ids.push_back(t.Id(index));
    t.doc.ReorderBlocks(ids, c.target < 0 ? 0 : t.Id(size_t(c.target)));
    EXPECT_EQ(LiveTexts(t.doc.book), c.order);
    EXPECT_EQ(t.doc.book.FindBlock(t.doc.book.selectedBlockId)->LiveVersion()->text, c.selected);
  }
  TestDoc t({u"A", u"B", u"C"});
  t.doc.ReorderBlocks({t.Id(0), t.Id(1)}, t.Id(1));  // target inside the moved set
  t.doc.ReorderBlocks({}, t.Id(1));
  EXPECT_EQ(LiveTexts(t.doc.book), Abc());
  EXPECT_TRUE(t.doc.UndoSteps().empty());
}

TEST(BlockOperationsTest, DuplicateGivesFreshIdsAndUndoRemovesIt) {
  TestDoc t(Abc());
  BlockVersion& second = t.Block(1).versions.emplace_back();
  second.id = t.doc.nextVersionId++;
  second.SetText(u"B2");
  const BookBlock original = t.Block(1);
  ASSERT_TRUE(t.doc.DuplicateBlock(original.id, 3));
  const BookBlock& copy = t.Block(3);
  EXPECT_NE(copy.id, original.id);
  ASSERT_EQ(copy.versions.size(), 2u);
  EXPECT_GT(copy.versions[0].id, original.versions[1].id);
  EXPECT_GT(copy.versions[1].id, copy.versions[0].id);
  EXPECT_EQ(copy.versions[1].text, u"B2");
  EXPECT_EQ(t.Block(1), original);
  EXPECT_EQ(t.doc.book.selectedBlockId, copy.id);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(LiveTexts(t.doc.book), Abc());
}

TEST(BlockOperationsTest, AddBlockOfKindPlacesAndSelects) {
  TestDoc empty;
  ASSERT_TRUE(empty.doc.AddBlockOfKind(0, kBlockSummary, {}, u"Summary", 0));
  ASSERT_EQ(empty.doc.book.blocks.size(), 1u);
  EXPECT_EQ(empty.Block(0).kind, kBlockSummary);
  EXPECT_EQ(empty.Block(0).note, u"Summary");
  EXPECT_EQ(empty.doc.book.selectedBlockId, empty.Id(0));

  TestDoc t(Abc());
  ASSERT_TRUE(t.doc.AddBlockOfKind(t.Id(0), kBlockText, {}, {}, kStructureSceneBreak));
  EXPECT_EQ(t.Block(1).structure, kStructureSceneBreak);
  ASSERT_TRUE(t.doc.AddBlockOfKind(0, kBlockNotes, u"last", u"Notes", 0));  // 0: after the last block
  EXPECT_EQ(t.doc.book.blocks.back().kind, kBlockNotes);
  EXPECT_FALSE(t.doc.AddBlockOfKind(999, kBlockText, {}, {}, 0));
  EXPECT_EQ(t.doc.UndoSteps().size(), 2u);
}

TEST(BlockOperationsTest, AddFirstBlockOnlyOnAnEmptyBook) {
  TestDoc empty;
  ASSERT_TRUE(empty.doc.AddFirstBlock());
  EXPECT_EQ(empty.view.hints, (std::vector<Hint>{{HintBlockListChanged, 0}}));
  EXPECT_FALSE(empty.doc.AddFirstBlock());
}

TEST(BlockOperationsTest, TitlePageIsBuiltOnceThenSelected) {
  TestDoc t(Abc());
  t.doc.InsertTitlePage(u"", u"Jane Austen");
  ASSERT_EQ(t.Block(0).structure, kStructureTitlePage);
  EXPECT_EQ(t.Block(0).LiveVersion()->text,
            u"# Book Title\n*Subtitle*\n\nby Jane Austen\n<!-- foot -->\nPublisher\nCity, Year");
  EXPECT_EQ(t.doc.book.selectedBlockId, t.Id(0));

  t.doc.book.selectedBlockId = t.Id(2);
  t.view.hints.clear();
  t.doc.InsertTitlePage(u"Other", u"");
  EXPECT_EQ(t.doc.book.selectedBlockId, t.Id(0));
  EXPECT_EQ(t.view.hints, (std::vector<Hint>{{HintCurrentBlockChanged, 0}}));
  t.doc.InsertTitlePage(u"Other", u"");
  EXPECT_EQ(t.view.hints.size(), 1u);
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  EXPECT_EQ(t.doc.book.blocks.size(), 4u);
}

TEST(BlockOperationsTest, NotesAreFixedBeforeTheyAreCompared) {
  TestDoc t({u"A"});
  t.Block(0).note = u"\u201Cquoted\u201D";
  EXPECT_TRUE(t.doc.SetBlockNote(t.Id(0), u"\"quoted\""));
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  EXPECT_TRUE(t.view.hints.empty());
  EXPECT_FALSE(t.doc.SetBlockNote(999, u"x"));
}

TEST(BlockOperationsTest, RemoveAllNotesCountsAndClears) {
  TestDoc t(Abc());
  EXPECT_EQ(t.doc.RemoveAllNotes(), 0u);
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  t.Block(0).note = u"one";
  t.Block(2).note = u"two";
  EXPECT_EQ(t.doc.RemoveAllNotes(), 2u);
  EXPECT_TRUE(t.Block(0).note.empty() && t.Block(2).note.empty());
}

TEST(BlockOperationsTest, ChapterHeadingGoesBeforeTheBlock) {
  TestDoc t(Abc());
  const uint32_t id = t.doc.InsertChapterHeadingBefore(t.Id(1));
  ASSERT_NE(id, 0u);
  EXPECT_EQ(t.Id(1), id);
  EXPECT_EQ(t.Block(1).structure, kStructureChapter);
  EXPECT_EQ(t.Block(1).LiveVersion()->text, u"Chapter");
  EXPECT_EQ(t.doc.book.selectedBlockId, id);
  EXPECT_EQ(t.doc.InsertChapterHeadingBefore(999), 0u);
}

TEST(BlockOperationsTest, SetChaptersAppliesThePlanAsOneStep) {
  TestDoc t({u"# One", u"Text of one.", u"# Two", u"Text of two."});
  ASSERT_TRUE(t.doc.SetChapters(1));
  std::vector<uint8_t> structures;
  for (const auto& block : t.doc.book.blocks) structures.push_back(block.structure);
  EXPECT_EQ(structures, (std::vector<uint8_t>{kStructureChapter, kStructureBody, kStructureChapter, kStructureBody}));
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  EXPECT_EQ(t.view.hints, (std::vector<Hint>{{HintChaptersChanged, 0}}));
  EXPECT_EQ(t.host.statuses.size(), 1u);

  EXPECT_FALSE(t.doc.SetChapters(1));  // already so: nothing to do
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
}

}  // namespace
