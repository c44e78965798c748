/*
 * Checks the operations on a text block that holds several versions of its text, where one index
 * names the live version and another the version being edited. The tests put blocks straight into
 * the book, call one operation on the document, then compare the indexes and texts with the undo
 * steps, the modified flag and the hints sent to the view. Moving the edit index counts as
 * navigation and leaves no undo step, while stepping the live version, writing text as a step and
 * switching the whole book do leave one. The closing test runs the block operations against a
 * picture block and an unknown id, which they must refuse without a trace.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "DocumentTestSupport.h"
#include "tests/support/TracedInChild.h"

using namespace docsupport;

namespace {

// One block with the given version texts, live and edit index.
struct VersionDoc : TestDoc {
  // The base builds block 0 from the first text, and the other versions are appended directly, so
  // the fixture starts with no undo step or hint. An empty list throws from at(0). Neither index
  // is checked against the number of versions.
  VersionDoc(std::vector<std::u16string> texts, uint32_t live, uint32_t edit) : TestDoc({texts.at(0)}) {
    for (size_t i = 1; i < texts.size(); ++i) {
      // The reference is used only within this pass, since the next emplace_back may move the
      // vector's elements.
      BlockVersion& version = Block(0).versions.emplace_back();
      version.id = doc.nextVersionId++;
      version.SetText(texts[i]);
    }
    Block(0).liveIndex = live;
    Block(0).editIndex = edit;
  }
  std::vector<std::u16string> Texts() {
    std::vector<std::u16string> texts;
    for (const auto& version : Block(0).versions) texts.push_back(version.text.str());
    return texts;
  }
};

// With autoSelect off, the last row moves edit from 1 to 2 and live stays at 1. A step refused at
// either end returns false and leaves both indexes apart, even with autoSelect on.
TEST(VersionOperationsTest, SteppingVersionsIsNavigation) {
  struct Case {
    bool next;
    uint32_t edit;
    bool autoSelect;
    bool moved;
    uint32_t editAfter, liveAfter;
  };
  const Case cases[] = {
      {false, 0, true, false, 0, 1},  // first version: nothing before it
      {true, 2, true, false, 2, 1},   // last version: nothing after it
      {true, 0, true, true, 1, 1},    // the live version follows
      {false, 2, true, true, 1, 1},
      {true, 0, false, true, 1, 1},   // live stays where it was
      {false, 2, false, true, 1, 1},
      {true, 1, false, true, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "next " << c.next << " edit " << c.edit << " auto " << c.autoSelect);
    VersionDoc t({u"a", u"b", u"c"}, 1, c.edit);
    t.host.autoSelect = c.autoSelect;
    const uint32_t id = t.Id(0);
    EXPECT_EQ(c.next ? t.doc.NextVariation(id) : t.doc.PreviousVariation(id), c.moved);
    EXPECT_EQ(t.Block(0).editIndex, c.editAfter);
    EXPECT_EQ(t.Block(0).liveIndex, c.liveAfter);
    // The whole list is compared: a move sends exactly one hint with the block's id, a refused
    // step none.
    EXPECT_EQ(t.view.hints, (c.moved ? std::vector<Hint>{{HintBlockChanged, id}} : std::vector<Hint>{}));
    EXPECT_TRUE(t.doc.UndoSteps().empty());
    EXPECT_FALSE(t.doc.IsModified());
  }
}

// Edit starts at 2 in each row. Stepping live from 1 to 0 with autoSelect off brings edit from 2
// to 1, the index live has just left; with autoSelect on, edit lands on the new live index.
TEST(VersionOperationsTest, LiveVersionStepIsOneUndoStep) {
  struct Case {
    int step;
    uint32_t live;
    bool autoSelect;
    bool moved;
    uint32_t liveAfter, editAfter;
  };
  const Case cases[] = {
      {-1, 0, true, false, 0, 2},  // already the first
      {+1, 2, true, false, 2, 2},  // already the last
      {+1, 1, true, true, 2, 2},   // the edit version follows
      {-1, 1, false, true, 0, 1},  // it stays at the live index the step began from
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " live " << c.live << " auto " << c.autoSelect);
    VersionDoc t({u"a", u"b", u"c"}, c.live, 2);
    // A second block is needed so that the selection can start elsewhere and be seen moving to the
    // stepped block.
    t.doc.book.blocks.push_back(t.doc.NewTextBlock(u"other", {}));
    t.doc.book.selectedBlockId = t.Id(1);  // another block is current
    t.host.autoSelect = c.autoSelect;
    const uint32_t id = t.Id(0);
    EXPECT_EQ(t.doc.StepLiveVersion(id, c.step), c.moved);
    EXPECT_EQ(t.Block(0).liveIndex, c.liveAfter);
    if (!c.moved) {
      EXPECT_TRUE(t.doc.UndoSteps().empty());
      continue;
    }
    EXPECT_EQ(t.Block(0).editIndex, c.editAfter);
    EXPECT_EQ(t.doc.book.selectedBlockId, id);
    ASSERT_EQ(t.doc.UndoSteps().size(), 1u);
    EXPECT_EQ(t.doc.UndoSteps()[0].kind, kUndoLiveVersion);
    EXPECT_TRUE(t.doc.IsModified());
    // Only the last hint is compared, so others may come before it.
    EXPECT_EQ(t.view.hints.back(), (Hint{HintBlockChanged, id}));
    ASSERT_TRUE(t.doc.Undo());
    EXPECT_EQ(t.Block(0).liveIndex, c.live);
    ASSERT_TRUE(t.doc.Redo());
    EXPECT_EQ(t.Block(0).liveIndex, c.liveAfter);
  }
}

// The version deleted is the one at the edit index. With live 2 and edit 0, "a" goes and "c"
// slides from 2 to 1, so live must become 1 to stay on the same text. Deleting the last version
// pulls an index that pointed at it back to the new last one.
TEST(VersionOperationsTest, DeleteVersionKeepsTheRightVersionLive) {
  struct Case {
    const char* name;
    uint32_t live, edit;
    std::vector<std::u16string> textsAfter;
    uint32_t liveAfter, editAfter;
  };
  const Case cases[] = {
      {"below live", 2, 0, {u"b", u"c"}, 1, 0},
      {"the live one: next becomes live", 1, 1, {u"a", u"c"}, 1, 1},
      {"the live last one: new last is live", 2, 2, {u"a", u"b"}, 1, 1},
      {"above live", 0, 2, {u"a", u"b"}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VersionDoc t({u"a", u"b", u"c"}, c.live, c.edit);
    ASSERT_TRUE(t.doc.DeleteVersion(t.Id(0)));
    EXPECT_EQ(t.Texts(), c.textsAfter);
    EXPECT_EQ(t.Block(0).liveIndex, c.liveAfter);
    EXPECT_EQ(t.Block(0).editIndex, c.editAfter);
  }
  // A block must keep at least one version, so deleting its only one is refused and records
  // nothing.
  VersionDoc single({u"only"}, 0, 0);
  EXPECT_FALSE(single.doc.DeleteVersion(single.Id(0)));
  EXPECT_TRUE(single.doc.UndoSteps().empty());
}

// n counts from 1 and is limited to what each block has: 5 gives index 2 in the block of three and
// 0 in the block of one. Zero picks the last version. With n = 1 both blocks are already at 0, so
// the call returns false and adds no undo step.
TEST(VersionOperationsTest, SetLiveVariationsPicksTheNthVersion) {
  struct Case {
    uint32_t n;
    uint32_t threeVersions, oneVersion;  // resulting live index of each block
    bool changed;
  };
  const Case cases[] = {{1, 0, 0, false}, {2, 1, 0, true}, {5, 2, 0, true}, {0, 2, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    VersionDoc t({u"a", u"b", u"c"}, 0, 0);
    t.doc.book.blocks.push_back(t.doc.NewTextBlock(u"single", {}));
    EXPECT_EQ(t.doc.SetLiveVariations(c.n), c.changed);
    EXPECT_EQ(t.Block(0).liveIndex, c.threeVersions);
    EXPECT_EQ(t.Block(0).editIndex, c.threeVersions);
    EXPECT_EQ(t.Block(1).liveIndex, c.oneVersion);
    EXPECT_EQ(t.doc.UndoSteps().size(), c.changed ? 1u : 0u);
  }
}

// Live is 1 and edit is 2, so keeping "b" shows that the live index decides. Edit must return to
// 0, as 2 would lie past the end of the single version left.
TEST(VersionOperationsTest, CollapseKeepsOnlyTheLiveVersion) {
  VersionDoc t({u"a", u"b", u"c"}, 1, 2);
  // Read before the collapse, which moves the live version to index 0.
  const uint32_t liveId = t.Block(0).versions[1].id;
  ASSERT_TRUE(t.doc.CollapseVariations());
  ASSERT_EQ(t.Block(0).versions.size(), 1u);
  EXPECT_EQ(t.Block(0).versions[0].id, liveId);
  EXPECT_EQ(t.Block(0).versions[0].text, u"b");
  EXPECT_EQ(t.Block(0).editIndex, 0u);

  TestDoc flat({u"one", u"two"});
  EXPECT_FALSE(flat.doc.CollapseVariations());
  EXPECT_TRUE(flat.doc.UndoSteps().empty());
  EXPECT_TRUE(flat.view.hints.empty());
}

// True here means the request was accepted, not that something changed.
TEST(VersionOperationsTest, UnchangedValuesRecordNothing) {
  VersionDoc t({u"a", u"b"}, 1, 1);
  const uint32_t id = t.Id(0);
  // Set directly, so that SelectBlock below finds the block already current.
  t.doc.book.selectedBlockId = id;
  EXPECT_TRUE(t.doc.SetVersionGrade(id, 0));
  EXPECT_TRUE(t.doc.SetEditVersionText(id, u"b"));
  EXPECT_TRUE(t.doc.SetLiveToEdit(id));
  EXPECT_TRUE(t.doc.SetVersionTextById(id, t.Block(0).versions[1].id, u"b"));
  EXPECT_TRUE(t.doc.SetVariationRange(id, 1, 9));  // clamped: nothing changes
  EXPECT_TRUE(t.doc.SelectBlock(id));
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  EXPECT_TRUE(t.view.hints.empty());
  EXPECT_FALSE(t.doc.IsModified());
}

// Live typing's write into the book is a section of the timing trace.
TEST(VersionOperationsTest, SetVersionTextByIdIsATimedSection) {
  // A failed write ends the process with code 2 instead of recording a gtest failure.
  const std::vector<std::string> names = testing_support::SectionsTracedInChild("versiontext", [] {
    VersionDoc t({u"a", u"b"}, 0, 1);
    if (!t.doc.SetVersionTextById(t.Id(0), t.Block(0).versions[1].id, u"typed")) std::exit(2);
  });
  EXPECT_EQ(std::count(names.begin(), names.end(), "Doc::SetVersionTextById"), 1) << ::testing::PrintToString(names);
}

TEST(VersionOperationsTest, SetVersionTextAsStepWritesTheNamedVersionEvenWhenItIsNotEdited) {
  VersionDoc t({u"a", u"b", u"c"}, 0, 2);
  const uint32_t id = t.Id(0);
  // Index 1 is neither live (0) nor edited (2), so only the id can lead to it.
  const uint32_t middle = t.Block(0).versions[1].id;
  ASSERT_TRUE(t.doc.SetVersionTextAsStep(id, middle, u"B"));
  EXPECT_EQ(t.Texts(), (std::vector<std::u16string>{u"a", u"B", u"c"}));
  EXPECT_EQ(t.Block(0).editIndex, 2u);  // the versions shown stay
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  EXPECT_TRUE(t.doc.IsModified());
  // The refused write must add no step; otherwise the Undo below would take back that one and
  // leave "B" in place.
  EXPECT_FALSE(t.doc.SetVersionTextAsStep(id, 9999, u"x"));  // a version that is gone
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(t.Texts(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

// The first index is live, the second edit: 7 is cut to 2, the last of three, and 1 is kept. Both
// changes share one hint.
TEST(VersionOperationsTest, SetVariationRangeClampsAndRecordsNothing) {
  VersionDoc t({u"a", u"b", u"c"}, 0, 0);
  ASSERT_TRUE(t.doc.SetVariationRange(t.Id(0), 7, 1));
  EXPECT_EQ(t.Block(0).liveIndex, 2u);
  EXPECT_EQ(t.Block(0).editIndex, 1u);
  EXPECT_EQ(t.view.hints, (std::vector<Hint>{{HintBlockChanged, t.Id(0)}}));
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  EXPECT_FALSE(t.doc.IsModified());
}

// The new version goes to the end and becomes the edited one under either setting; only live
// depends on autoSelect.
TEST(VersionOperationsTest, AddVersionFollowsTheAutoSelectSetting) {
  for (bool autoSelect : {true, false}) {
    VersionDoc t({u"a", u"b"}, 0, 0);
    t.host.autoSelect = autoSelect;
    ASSERT_TRUE(t.doc.AddVersion(t.Id(0), u"new words here"));
    EXPECT_EQ(t.Block(0).editIndex, 2u);
    EXPECT_EQ(t.Block(0).liveIndex, autoSelect ? 2u : 0u);
    EXPECT_EQ(t.Block(0).versions[2].wordCount, 3u);
    EXPECT_GT(t.Block(0).versions[2].id, t.Block(0).versions[1].id);
  }
}

// Selecting the current block succeeds silently, and an unknown id fails. The hint for a changed
// selection carries 0, not the block's id.
TEST(VersionOperationsTest, SelectBlockSendsHintOnlyOnChange) {
  TestDoc t({u"a", u"b"});
  t.doc.book.selectedBlockId = t.Id(0);
  EXPECT_TRUE(t.doc.SelectBlock(t.Id(0)));
  EXPECT_TRUE(t.view.hints.empty());
  EXPECT_TRUE(t.doc.SelectBlock(t.Id(1)));
  EXPECT_EQ(t.view.hints, (std::vector<Hint>{{HintCurrentBlockChanged, 0}}));
  EXPECT_FALSE(t.doc.SelectBlock(999));
}

TEST(VersionOperationsTest, RefusesMissingAndPictureBlocks) {
  // The lambdas fill in the remaining arguments, giving the operations one signature so that a
  // single loop can run them.
  const std::vector<std::pair<const char*, std::function<bool(CBrindlecastDoc&, uint32_t)>>> operations = {
      {"PreviousVariation", [](CBrindlecastDoc& d, uint32_t id) { return d.PreviousVariation(id); }},
      {"NextVariation", [](CBrindlecastDoc& d, uint32_t id) { return d.NextVariation(id); }},
      {"SetVariationRange", [](CBrindlecastDoc& d, uint32_t id) { return d.SetVariationRange(id, 0, 0); }},
      {"SetVersionGrade", [](CBrindlecastDoc& d, uint32_t id) { return d.SetVersionGrade(id, 3); }},
      {"SetEditVersionText", [](CBrindlecastDoc& d, uint32_t id) { return d.SetEditVersionText(id, u"x"); }},
      {"SetVersionTextById", [](CBrindlecastDoc& d, uint32_t id) { return d.SetVersionTextById(id, 1, u"x"); }},
      {"SetVersionTextAsStep", [](CBrindlecastDoc& d, uint32_t id) { return d.SetVersionTextAsStep(id, 1, u"x"); }},
      {"AddVersion", [](CBrindlecastDoc& d, uint32_t id) { return d.AddVersion(id, u"x"); }},
      {"DeleteVersion", [](CBrindlecastDoc& d, uint32_t id) { return d.DeleteVersion(id); }},
      {"SetLiveToEdit", [](CBrindlecastDoc& d, uint32_t id) { return d.SetLiveToEdit(id); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    TestDoc t({u"text"});
    t.doc.book.blocks.push_back(t.doc.NewPictureBlock({}, 0, 0));
    // Taken after the picture block is added and compared after both refusals, so a change made by
    // either call shows up.
    const auto before = Fingerprint(t.doc.book);
    EXPECT_FALSE(operation(t.doc, t.Id(1)));
    EXPECT_FALSE(operation(t.doc, 999));
    EXPECT_EQ(Fingerprint(t.doc.book), before);
    EXPECT_TRUE(t.view.hints.empty());
    EXPECT_TRUE(t.doc.UndoSteps().empty());
  }
}

}  // namespace
