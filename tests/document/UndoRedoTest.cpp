/*
 * Checks that changes to a document land on its undo stack and travel to the redo stack and back
 * without loss. A table of operations feeds one parameterised test, which runs each on a fresh
 * Fixture, then undoes and redoes it while comparing book fingerprints, step kinds and the hints
 * the view received. The other tests cover what the table leaves out: the stack limit, typing held
 * in pendingTextEdit until something commits it, the animation and wait cursor hooks, sharing
 * between snapshots, and saving and loading. Every test builds its own document; the animation
 * pointer is global, so its test sets it back to null.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "DocumentTestSupport.h"

using namespace docsupport;

namespace {

// Four blocks: "Alpha" (note, selected), "Beta" with three versions (live 1,
// edit 2), "Gamma" (note), and a cropped 100 x 50 picture; pool picture 2 is
// a spare 40 x 20 picture. The clipboard holds Alpha and the picture.
struct Fixture : TestDoc {
  FakeClipboard clipboard;

  // The setup writes to the book directly and leaves the undo stack empty. Tests that expect
  // exactly one step after their operation depend on that.
  Fixture() : TestDoc({u"Alpha", u"Beta one", u"Gamma"}) {
    Block(0).note = u"first note";
    Block(2).note = u"third note";
    for (auto text : {u"Beta two", u"Beta three"}) {
      // Ids come from the document's own counter, so a version added later by an operation gets a
      // different one.
      BlockVersion& version = Block(1).versions.emplace_back();
      version.id = doc.nextVersionId++;
      version.SetText(text);
    }
    Block(1).liveIndex = 1;
    // With the live and edit indexes apart, SetLiveToEdit has a real change to make, and a test
    // can tell which of the two versions an operation touched.
    Block(1).editIndex = 2;
    BookBlock picture = doc.NewPictureBlock(SolidPng(100, 50), 100, 50);
    picture.picture.editSteps = {Crop(10, 10, 50, 20)};
    doc.book.blocks.push_back(std::move(picture));
    // The SelectPoolPicture case asks for this picture by the literal id 2, so it depends on the
    // order in which pictures are added here.
    doc.AddPicture(SolidPng(40, 20, 9), 40, 20);
    doc.book.selectedBlockId = Id(0);
    doc.CopyBlocks({Id(0), Id(3)}, clipboard);
  }
};

// Holds a position instead of an id, because the table is built before any Fixture exists. Resolve
// turns positions into ids.
struct ExpectedHint {
  DocumentUpdateHint hint;
  int blockIndex;  // index in the book before the operation; -1 for none
};

struct OperationCase {
  // Becomes the last part of the test's name, so GoogleTest needs it to be unique and made of
  // letters, digits and underscores.
  const char* name;
  // Makes the change through the document and returns whether it was accepted. Where the
  // document's method returns nothing, the lambda returns true itself.
  std::function<bool(Fixture&)> run;
  int32_t stepKind;
  // What the operation itself must send, in this order. Undo and Redo send their own hints, which
  // the test checks separately.
  std::vector<ExpectedHint> hints;
  // Test names carry the operation's name, never its bytes, which hold
  // pointers and would make every listing of the tests differ.
  friend void PrintTo(const OperationCase& operation, std::ostream* out) { *out << operation.name; }
};

// Each call makes a new scene object, so the cases that attach one share nothing.
model::SharedAnnotationScene PreservedScene() {
  auto scene = std::make_shared<model::ImageAnnotationScene>();
  scene->rawBytes = {'P', 'A', 'N', 'N', 12, 0, 0, 0};
  return scene;
}

// A static inside the function is built on first use, so the table doesn't depend on the order in
// which globals are initialised. The lambdas look ids up when they run, against the fixture they
// are given.
const std::vector<OperationCase>& Operations() {
  static const std::vector<OperationCase> cases = {
      {"SetVersionGrade", [](Fixture& f) { return f.doc.SetVersionGrade(f.Id(1), 4); }, kUndoVersionGrade, {{HintVersionMarksChanged, 1}}},
      {"SetVersionColourMark", [](Fixture& f) { return f.doc.SetVersionColourMark(f.Id(1), 0x5C8C36); }, kUndoVersionColour, {{HintVersionMarksChanged, 1}}},
      {"SetEditVersionText", [](Fixture& f) { return f.doc.SetEditVersionText(f.Id(1), u"Beta new"); }, kUndoVersionText, {{HintBlockChanged, 1}}},
      {"SetLiveToEdit", [](Fixture& f) { return f.doc.SetLiveToEdit(f.Id(1)); }, kUndoLiveVersion, {{HintBlockChanged, 1}}},
      {"AddVersion", [](Fixture& f) { return f.doc.AddVersion(f.Id(0), u"Alpha two"); }, kUndoSnapshot, {{HintBlockListChanged, -1}}},
      {"DeleteVersion", [](Fixture& f) { return f.doc.DeleteVersion(f.Id(1)); }, kUndoSnapshot, {{HintBlockChanged, 1}}},
      {"CollapseVariations", [](Fixture& f) { return f.doc.CollapseVariations(); }, kUndoSnapshot, {{HintRebuildAll, -1}}},
      {"SetLiveVariations", [](Fixture& f) { return f.doc.SetLiveVariations(1); }, kUndoSnapshot, {{HintRebuildAll, -1}}},
      {"AddBlockOfKind", [](Fixture& f) { return f.doc.AddBlockOfKind(f.Id(0), kBlockSummary, {}, u"Summary", 0); }, kUndoSnapshot, {{HintBlockListChanged, -1}}},
      {"InsertEmptyBlockAfter", [](Fixture& f) { return f.doc.InsertEmptyBlockAfter(f.Id(2)); }, kUndoSnapshot, {{HintBlockListChanged, -1}}},
      {"InsertTitlePage", [](Fixture& f) { f.doc.InsertTitlePage(u"T", u"A"); return true; }, kUndoSnapshot, {{HintBlockListChanged, -1}}},
      {"InsertPreparedBlock", [](Fixture& f) {
         // Taken in its own statement because it becomes the step's before state. The order in
         // which arguments are evaluated is unspecified, so inside the call it could be taken
         // after NewPictureBlock had already run.
         auto before = f.doc.TakeSnapshot();
         return f.doc.InsertPreparedBlock(f.Id(0), f.doc.NewPictureBlock({}, 0, 0), std::move(before));
       }, kUndoSnapshot, {{HintBlockListChanged, -1}}},
      {"MoveBlock", [](Fixture& f) { return f.doc.MoveBlock(f.Id(0), 3); }, kUndoSnapshot, {{HintBlockListChanged, -1}}},
      {"DuplicateBlock", [](Fixture& f) { return f.doc.DuplicateBlock(f.Id(1), 0); }, kUndoSnapshot, {{HintBlockListChanged, -1}}},
      {"ReorderBlocks", [](Fixture& f) { f.doc.ReorderBlocks({f.Id(2), f.Id(0)}, f.Id(3)); return true; }, kUndoSnapshot, {{HintBlockListChanged, -1}}},
      {"DeleteBlock", [](Fixture& f) { return f.doc.DeleteBlock(f.Id(0)); }, kUndoSnapshot, {{HintBlockListChanged, -1}}},
      {"DeleteBlocks", [](Fixture& f) { f.doc.DeleteBlocks({f.Id(0), f.Id(1)}); return true; }, kUndoSnapshot, {{HintBlockListChanged, -1}}},
      {"SetBlockNote", [](Fixture& f) { return f.doc.SetBlockNote(f.Id(1), u"new note"); }, kUndoSnapshot, {{HintBlockChanged, 1}}},
      {"RemoveAllNotes", [](Fixture& f) { return f.doc.RemoveAllNotes() == 2; }, kUndoSnapshot, {{HintChaptersChanged, -1}}},
      {"SetParagraphStyle", [](Fixture& f) { return f.doc.SetParagraphStyle(f.Id(2), kStyleHeading); }, kUndoSnapshot, {{HintBlockChanged, 2}}},
      {"SetStructureKind", [](Fixture& f) { return f.doc.SetStructureKind(f.Id(1), kStructureChapter); }, kUndoSnapshot, {{HintChaptersChanged, -1}}},
      {"InsertChapterHeadingBefore", [](Fixture& f) { return f.doc.InsertChapterHeadingBefore(f.Id(2)) != 0; }, kUndoSnapshot, {{HintBlockListChanged, -1}}},
      {"CutBlocks", [](Fixture& f) { return f.doc.CutBlocks({f.Id(1)}, f.clipboard); }, kUndoSnapshot, {{HintBlockListChanged, -1}}},
      {"PasteBlocks", [](Fixture& f) { return f.doc.PasteBlocks(f.clipboard); }, kUndoSnapshot, {{HintBlockListChanged, -1}, {HintCurrentBlockChanged, -1}}},
      {"SetBlockPicture", [](Fixture& f) { return f.doc.SetBlockPicture(f.Id(3), SolidPng(200, 100), 200, 100); }, kUndoSnapshot, {{HintBlockChanged, 3}}},
      {"ReplacePicture", [](Fixture& f) { return f.doc.ReplacePicture(f.Id(3), SolidPng(50, 50), 50, 50, PreservedScene()); }, kUndoSnapshot, {{HintBlockChanged, 3}}},
      {"SetBlockPictureEdits", [](Fixture& f) { return f.doc.SetBlockPictureEdits(f.Id(3), {Crop(0, 0, 20, 20)}); }, kUndoSnapshot, {{HintBlockChanged, 3}}},
      {"SetPictureAnnotations", [](Fixture& f) { return f.doc.SetPictureAnnotations(f.Id(3), PreservedScene()); }, kUndoSnapshot, {{HintBlockChanged, 3}}},
      {"SelectPoolPicture", [](Fixture& f) { return f.doc.SelectPoolPicture(f.Id(3), 2); }, kUndoSnapshot, {{HintBlockChanged, 3}}},
      {"PrepareImagesForEink", [](Fixture& f) { return f.doc.PrepareImagesForEink(true); }, kUndoSnapshot, {{HintRebuildAll, -1}}},
  };
  return cases;
}

// Turns positions into block ids, and -1 into the id 0 that hints about no single block carry.
// Call it before the operation: Id reads the book as it stands, so an insertion or deletion would
// make the same position mean another block.
std::vector<Hint> Resolve(const Fixture& f, const std::vector<ExpectedHint>& expected) {
  std::vector<Hint> hints;
  for (const auto& e : expected) hints.emplace_back(e.hint, e.blockIndex < 0 ? 0 : f.Id(static_cast<size_t>(e.blockIndex)));
  return hints;
}

class OperationTest : public testing::TestWithParam<OperationCase> {};

TEST_P(OperationTest, IsOneStepThatUndoesAndRedoesExactly) {
  const OperationCase& c = GetParam();
  Fixture f;
  // A step waiting to be redone, which the operation must clear.
  ASSERT_TRUE(f.doc.SetVersionGrade(f.Id(0), 1));
  // Leaves the grade step on the redo stack. Block 0 is already selected, so the selection this
  // Undo makes leaves the fixture's selection as it was.
  ASSERT_TRUE(f.doc.Undo());
  // The Undo above set the flag and sent a hint. Both are cleared so that the checks below see
  // only what the operation does.
  f.doc.SetModifiedFlag(false);
  f.view.hints.clear();
  // A copy is kept beside the fingerprint because the state expected after Undo may need a
  // different selection, and a fingerprint can't be adjusted.
  const BookData bookCopyBefore = f.doc.book;
  const auto bookBefore = Fingerprint(f.doc.book);
  const auto expectedHints = Resolve(f, c.hints);

  ASSERT_TRUE(c.run(f));
  const auto bookAfter = Fingerprint(f.doc.book);
  const uint32_t blockCounter = f.doc.nextBlockId, versionCounter = f.doc.nextVersionId;
  // Guards the test itself: if the operation changed nothing, the comparisons after Undo and Redo
  // would prove nothing.
  EXPECT_NE(bookAfter, bookBefore);
  // An assertion that stops the test, because the next line reads element 0.
  ASSERT_EQ(f.doc.UndoSteps().size(), 1u);
  EXPECT_EQ(f.doc.UndoSteps()[0].kind, c.stepKind);
  EXPECT_TRUE(f.doc.RedoSteps().empty());
  // Order counts here: PasteBlocks must report the changed block list before the new current
  // block.
  EXPECT_EQ(f.view.hints, expectedHints);
  EXPECT_TRUE(f.doc.IsModified());

  // A snapshot step restores the selection too; the one-field steps select
  // the block they change, to show it.
  BookData expectedAfterUndo = bookCopyBefore;
  // For example, SetVersionGrade changes Beta while Alpha is selected, so after Undo the book must
  // equal the old one with Beta selected.
  if (c.stepKind != kUndoSnapshot) expectedAfterUndo.selectedBlockId = f.doc.UndoSteps()[0].blockId;
  f.view.hints.clear();
  f.doc.SetModifiedFlag(false);
  ASSERT_TRUE(f.doc.Undo());
  EXPECT_EQ(Fingerprint(f.doc.book), Fingerprint(expectedAfterUndo));
  EXPECT_EQ(f.doc.nextBlockId, blockCounter);  // counters never go back
  EXPECT_EQ(f.doc.nextVersionId, versionCounter);
  // Whatever narrow hint the operation sent, undoing it asks for one full rebuild with no block
  // named.
  EXPECT_EQ(f.view.hints, (std::vector<Hint>{{HintRebuildAll, 0}}));
  EXPECT_TRUE(f.doc.IsModified());
  EXPECT_TRUE(f.doc.UndoSteps().empty());

  f.view.hints.clear();
  ASSERT_TRUE(f.doc.Redo());
  EXPECT_EQ(Fingerprint(f.doc.book), bookAfter);
  EXPECT_EQ(f.view.hints, (std::vector<Hint>{{HintRebuildAll, 0}}));
  EXPECT_EQ(f.doc.UndoSteps().size(), 1u);
  EXPECT_TRUE(f.doc.RedoSteps().empty());
}

// Uses the operation's name as the suffix, so a failure names the operation and not a row number
// that shifts when rows are added.
INSTANTIATE_TEST_SUITE_P(Document, OperationTest, testing::ValuesIn(Operations()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UndoRedoTest, KeepsTheNewestHundredSteps) {
  TestDoc t({u"x"});
  // Digits are plain ASCII, so widening each char to char16_t gives the right text.
  auto note = [](int i) {
    const std::string digits = std::to_string(i);
    return u"note " + std::u16string(digits.begin(), digits.end());
  };
  // One change more than the stack holds. The step from the empty note to "note 1" drops out,
  // leaving the 100 steps from "note 1" to "note 101".
  for (int i = 1; i <= 101; ++i) ASSERT_TRUE(t.doc.SetBlockNote(t.Id(0), note(i)));
  EXPECT_EQ(t.doc.UndoSteps().size(), 100u);
  int undone = 0;
  while (t.doc.Undo()) ++undone;
  EXPECT_EQ(undone, 100);
  // The first change can no longer be undone.
  EXPECT_EQ(t.Block(0).note, note(1));
  EXPECT_EQ(t.doc.RedoSteps().size(), 100u);
  ASSERT_TRUE(t.doc.SetBlockNote(t.Id(0), u"fresh"));
  EXPECT_TRUE(t.doc.RedoSteps().empty());
}

TEST(UndoRedoTest, EmptyStacksSendNothing) {
  TestDoc t({u"x"});
  // With nothing to do both calls return false, which is what lets a caller loop until the history
  // is used up.
  EXPECT_FALSE(t.doc.Undo());
  EXPECT_FALSE(t.doc.Redo());
  EXPECT_TRUE(t.view.hints.empty());
  EXPECT_FALSE(t.doc.IsModified());
}

TEST(UndoRedoTest, UndoNeverHandsOutAnIdTwice) {
  TestDoc t({u"x"});
  ASSERT_TRUE(t.doc.InsertEmptyBlockAfter(t.Id(0)));
  // Read before Undo removes the block, as position 1 is empty afterwards.
  const uint32_t undoneId = t.Id(1);
  ASSERT_TRUE(t.doc.Undo());
  ASSERT_TRUE(t.doc.InsertEmptyBlockAfter(t.Id(0)));
  // Steps name their block by id, so a reused id could make an old step act on the wrong block.
  EXPECT_GT(t.Id(1), undoneId);
}

// Typing reaches the book without steps; the document records it as one
// step at the next commit or at Undo.
TEST(UndoRedoTest, TypingBecomesOneStepAtUndo) {
  TestDoc t({u"Hello"});
  const uint32_t versionId = t.Block(0).versions[0].id;
  // Remembers the current text, "Hello", as the baseline that the later step will restore.
  t.doc.LoadPendingTextEdit(t.Id(0), 0);
  for (auto text : {u"Hello,", u"Hello, w", u"Hello, world"}) ASSERT_TRUE(t.doc.SetVersionTextById(t.Id(0), versionId, text));
  t.doc.LoadPendingTextEdit(t.Id(0), 0);  // the pane reloading the same version keeps the baseline
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  // One hint for each of the three text changes; loading the edit adds none.
  EXPECT_EQ(t.view.hints.size(), 3u);
  EXPECT_EQ(t.Block(0).versions[0].wordCount, 2u);

  // Undo first turns the pending typing into a step from the baseline to the current text, then
  // takes that step back. That is why the undo stack is empty afterwards while Redo has something
  // to restore.
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(t.Block(0).versions[0].text, u"Hello");
  EXPECT_EQ(t.Block(0).versions[0].wordCount, 1u);
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  EXPECT_FALSE(t.doc.pendingTextEdit.active);
  ASSERT_TRUE(t.doc.Redo());
  EXPECT_EQ(t.Block(0).versions[0].text, u"Hello, world");
}

TEST(UndoRedoTest, TypingIsCommittedBeforeEveryOperation) {
  // Paragraph style, house style, heading and e-ink changes commit the
  // typing too. Left pending, the typing would become a step after the
  // change: Undo would take back the typing first, and a further Undo would
  // bring it back with the snapshot taken after it.
  const std::vector<std::pair<const char*, std::function<bool(TestDoc&)>>> operations = {
      {"SetParagraphStyle", [](TestDoc& t) { return t.doc.SetParagraphStyle(t.Id(0), kStyleTitle); }},
      {"SetHouseStyle",
       [](TestDoc& t) {
         PageLayout layout = t.doc.book.pageLayout;
         // Any difference will do; it gives SetHouseStyle a change to make.
         layout.topMargin += 12;
         return t.doc.SetHouseStyle(t.doc.book.printStyle, t.doc.book.justify, t.doc.book.hyphenate,
                                    t.doc.book.quoteStyle, layout);
       }},
      {"ReplaceMarkdownHeadings",
       [](TestDoc& t) {
         uint32_t converted = 0, skipped = 0;
         return t.doc.ReplaceMarkdownHeadings(converted, skipped);
       }},
      {"PrepareImagesForEink", [](TestDoc& t) { return t.doc.PrepareImagesForEink(true); }},
      {"SetBlockNote", [](TestDoc& t) { return t.doc.SetBlockNote(t.Id(1), u"n"); }},
      {"SelectBlock", [](TestDoc& t) { return t.doc.SelectBlock(t.Id(1)); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    // The second block starts with a Markdown heading mark, so ReplaceMarkdownHeadings has
    // something to convert.
    TestDoc t({u"Before", u"# Other"});
    const uint32_t selected = t.doc.book.selectedBlockId;
    const auto untouched = Fingerprint(t.doc.book);
    t.doc.LoadPendingTextEdit(t.Id(0), 0);
    ASSERT_TRUE(t.doc.SetVersionTextById(t.Id(0), t.Block(0).versions[0].id, u"Typed"));
    ASSERT_TRUE(operation(t));
    ASSERT_GE(t.doc.UndoSteps().size(), 1u);
    // The oldest step must be the typing, which shows it was committed before the operation
    // recorded anything.
    EXPECT_EQ(t.doc.UndoSteps()[0].kind, kUndoVersionText);
    // An operation that records no step of its own leaves just the typing step, and then there is
    // no order to check.
    if (t.doc.UndoSteps().size() > 1) {
      ASSERT_TRUE(t.doc.Undo());
      EXPECT_EQ(t.Block(0).versions[0].text, u"Typed") << "the change is undone before the typing";
    }
    while (t.doc.Undo()) {
    }
    t.doc.book.selectedBlockId = selected;  // Undo of the typing selects its block
    EXPECT_EQ(Fingerprint(t.doc.book), untouched);
  }
}

TEST(UndoRedoTest, TypingBackToTheBaselineRecordsNothing) {
  TestDoc t({u"Same"});
  const uint32_t versionId = t.Block(0).versions[0].id;
  t.doc.LoadPendingTextEdit(t.Id(0), 0);
  ASSERT_TRUE(t.doc.SetVersionTextById(t.Id(0), versionId, u"Samex"));
  ASSERT_TRUE(t.doc.SetVersionTextById(t.Id(0), versionId, u"Same"));
  // The commit compares the text with the baseline and not with the last keystroke, so "Same" to
  // "Samex" and back counts as no change.
  EXPECT_FALSE(t.doc.CommitPendingTextEdit());
  EXPECT_TRUE(t.doc.UndoSteps().empty());
}

TEST(UndoRedoTest, TypingAfterUndoEndsTheRedoHistoryInsteadOfBeingLost) {
  TestDoc t({u"Start"});
  ASSERT_TRUE(t.doc.SetBlockNote(t.Id(0), u"note"));
  ASSERT_TRUE(t.doc.Undo());
  ASSERT_EQ(t.doc.RedoSteps().size(), 1u);
  t.doc.LoadPendingTextEdit(t.Id(0), 0);
  ASSERT_TRUE(t.doc.SetVersionTextById(t.Id(0), t.Block(0).versions[0].id, u"Start typed"));

  // Redo commits the pending typing first. That new step clears the redo stack, so nothing is left
  // to redo and the typed text stays.
  EXPECT_FALSE(t.doc.Redo());
  EXPECT_TRUE(t.doc.RedoSteps().empty());
  EXPECT_EQ(t.Block(0).note, u"");
  EXPECT_EQ(t.Block(0).versions[0].text, u"Start typed");
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(t.Block(0).versions[0].text, u"Start");
}

TEST(UndoRedoTest, RedoWithUnchangedTypingKeepsTheRedoHistory) {
  TestDoc t({u"Start"});
  ASSERT_TRUE(t.doc.SetBlockNote(t.Id(0), u"note"));
  ASSERT_TRUE(t.doc.Undo());
  t.doc.LoadPendingTextEdit(t.Id(0), 0);
  // The pending edit still equals its baseline, so committing it records no step and the redo
  // stack survives.
  ASSERT_TRUE(t.doc.Redo());
  EXPECT_EQ(t.Block(0).note, u"note");
}

TEST(UndoRedoTest, LoadingAnotherVersionRecordsTheTypingFirst) {
  TestDoc t({u"One", u"Two"});
  t.doc.LoadPendingTextEdit(t.Id(0), 0);
  ASSERT_TRUE(t.doc.SetVersionTextById(t.Id(0), t.Block(0).versions[0].id, u"One typed"));
  // The old edit must be committed before the new baseline replaces it; otherwise "One", the text
  // to go back to, would be lost.
  t.doc.LoadPendingTextEdit(t.Id(1), 0);
  ASSERT_EQ(t.doc.UndoSteps().size(), 1u);
  EXPECT_EQ(t.doc.pendingTextEdit.blockId, t.Id(1));
  EXPECT_EQ(t.doc.pendingTextEdit.baseline, u"Two");
}

TEST(UndoRedoTest, SaveThenUndoMarksModified) {
  TestDoc t({u"x"});
  ASSERT_TRUE(t.doc.SetParagraphStyle(t.Id(0), kStyleTitle));
  // Puts both flags in the state a save would leave. Undo then makes the book differ from what was
  // saved, so it must set both again.
  t.doc.SetModifiedFlag(false);
  t.doc.dirtySinceAutosave = false;
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_TRUE(t.doc.IsModified());
  EXPECT_TRUE(t.doc.dirtySinceAutosave);
}

TEST(UndoRedoTest, StepsOfVanishedBlocksStillMoveBetweenStacks) {
  TestDoc t({u"x"});
  UndoStep step;
  step.kind = kUndoVersionColour;
  // No block in this book has this id.
  step.blockId = 999;
  step.colourAfter = 0xFF;
  t.doc.PushUndo(step);
  // Undo still succeeds with no block to change. If it failed, this step would block the older
  // ones beneath it.
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(t.doc.RedoSteps().size(), 1u);
  EXPECT_EQ(t.view.hints, (std::vector<Hint>{{HintRebuildAll, 0}}));
}

TEST(UndoRedoTest, ColourMarkStepsRestoreAndSelect) {
  TestDoc t({u"x", u"y"});
  UndoStep step;  // as the right pane records it
  step.kind = kUndoVersionColour;
  step.blockId = t.Id(1);
  step.colourBefore = 0;
  step.colourAfter = 0x00FF00;
  // The colour is set by hand because PushUndo is given a change that has already been made.
  t.Block(1).versions[0].colour = 0x00FF00;
  t.doc.PushUndo(step);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(t.Block(1).versions[0].colour, 0u);
  EXPECT_EQ(t.doc.book.selectedBlockId, t.Id(1));
  ASSERT_TRUE(t.doc.Redo());
  EXPECT_EQ(t.Block(1).versions[0].colour, 0x00FF00u);
}

TEST(UndoRedoTest, PageSetupChangeSendsPageHint) {
  struct Case {
    const char* name;
    std::function<void(BookData&)> change;
    DocumentUpdateHint hint;
  };
  // Changes to the trim size or to numbering expect the page setup hint, while the style's id and
  // justification expect a plain rebuild.
  const Case cases[] = {
      {"trim size", [](BookData& b) { b.pageLayout.trimWidth = 500; }, HintPageSetupChanged},
      {"style numbering", [](BookData& b) { b.printStyle.numbering = 3; }, HintPageSetupChanged},
      {"style name only", [](BookData& b) { b.printStyle.id = "custom"; }, HintRebuildAll},
      {"justify only", [](BookData& b) { b.justify = !b.justify; }, HintRebuildAll},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoc t({u"x"});
    auto before = t.doc.TakeSnapshot();
    c.change(t.doc.book);
    // The step pairs the earlier snapshot with the book as it is now, so the change has to come
    // between the two calls.
    t.doc.PushSnapshotStep(std::move(before), t.Id(0));
    t.view.hints.clear();
    ASSERT_TRUE(t.doc.Undo());
    ASSERT_TRUE(t.doc.Redo());
    // One hint for Undo and one for Redo. They match because the choice rests on what differs
    // between the two states, not on the direction.
    EXPECT_EQ(t.view.hints, (std::vector<Hint>{{c.hint, 0}, {c.hint, 0}}));
  }
}

// Keeps the block ids passed to Arm in call order and counts the calls to Commit.
class RecordingAnimation : public document::IVersionAnimation {
 public:
  std::vector<uint32_t> armed;
  int commits = 0;
  void Arm(uint32_t blockId) override { armed.push_back(blockId); }
  void Commit() override { ++commits; }
};

TEST(UndoRedoTest, ArmsTheAnimationOnTheOneBlockWhoseShownTextChanges) {
  struct Case {
    const char* name;
    std::function<bool(TestDoc&)> run;
    int animatedIndex;  // -1: nothing animated
  };
  // A block is armed only when it alone shows different text. Notes and grades don't alter shown
  // text, and an inserted block isn't a change of version.
  const Case cases[] = {
      {"new live version", [](TestDoc& t) { return t.doc.AddVersion(t.Id(1), u"other"); }, 1},
      {"edit of the live text", [](TestDoc& t) { return t.doc.SetEditVersionText(t.Id(0), u"changed"); }, 0},
      {"note only", [](TestDoc& t) { return t.doc.SetBlockNote(t.Id(0), u"n"); }, -1},
      {"grade", [](TestDoc& t) { return t.doc.SetVersionGrade(t.Id(0), 2); }, -1},
      {"two blocks", [](TestDoc& t) {
         // Gives each block a second version directly, so that one SetLiveVariations step changes
         // the shown text of both.
         t.doc.book.blocks[0].versions.push_back(t.doc.book.blocks[0].versions[0]);
         t.doc.book.blocks[0].versions[1].SetText(u"a2");
         t.doc.book.blocks[1].versions.push_back(t.doc.book.blocks[1].versions[0]);
         t.doc.book.blocks[1].versions[1].SetText(u"b2");
         return t.doc.SetLiveVariations(2);
       }, -1},
      {"block inserted", [](TestDoc& t) { return t.doc.InsertEmptyBlockAfter(t.Id(0)); }, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoc t({u"a", u"b"});
    RecordingAnimation animation;
    ASSERT_TRUE(c.run(t));
    const uint32_t expected = c.animatedIndex < 0 ? 0 : t.Id(static_cast<size_t>(c.animatedIndex));
    // Installed after the operation has run, so that only Undo and Redo are recorded.
    document::SetVersionAnimation(&animation);
    ASSERT_TRUE(t.doc.Undo());
    ASSERT_TRUE(t.doc.Redo());
    // The object is local to this pass of the loop, so the global pointer must not outlive it.
    document::SetVersionAnimation(nullptr);
    // Arm is called in both directions even when nothing is to be animated, and then gets id 0.
    EXPECT_EQ(animation.armed, (std::vector<uint32_t>{expected, expected}));
    EXPECT_EQ(animation.commits, 2);
  }
}

TEST(UndoRedoTest, WaitCursorOnlyForSnapshotStepsOfLargeBooks) {
  struct Case {
    size_t blocks;
    bool snapshotStep;
    int waits;
  };
  // The limit lies at 100 blocks: 99 show no wait cursor and 100 do, but a one-field step shows
  // none even at 100.
  for (const Case c : {Case{99, true, 0}, Case{100, true, 1}, Case{100, false, 0}}) {
    TestDoc t(std::vector<std::u16string>(c.blocks, u"text"));
    // As the operation table shows, a note is recorded as a snapshot and a grade as a one-field
    // step.
    ASSERT_TRUE(c.snapshotStep ? t.doc.SetBlockNote(t.Id(0), u"n") : t.doc.SetVersionGrade(t.Id(0), 1));
    ASSERT_TRUE(t.doc.Undo());
    EXPECT_EQ(t.host.waitBegins, c.waits);
    EXPECT_EQ(t.host.waitEnds, c.waits);
  }
}

// Snapshots share every block that did not change, so a hundred steps on a
// long book hold few copies of it.
TEST(UndoRedoTest, SnapshotsShareUnchangedBlocks) {
  TestDoc t(std::vector<std::u16string>(3000, u"A paragraph of some length that stands for the book."));
  // Touches blocks 0, 30, 60 and so on up to 2970, each of them once.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(t.doc.SetBlockNote(t.Id(size_t(i) * 30), u"note"));
  // Both sets hold addresses, so they count separate objects and not equal values.
  std::set<const BookBlock*> distinct;
  std::set<const std::u16string*> texts;
  for (const auto& step : t.doc.UndoSteps()) {
    for (const auto* snapshot : {&step.before, &step.after}) {
      for (const auto& block : snapshot->Blocks()) {
        distinct.insert(block.get());
        texts.insert(&block->versions[0].text.str());
      }
    }
  }
  // The 3000 original blocks plus one changed copy for each of the 100 notes. Without sharing, 200
  // snapshots of 3000 blocks would hold 600,000.
  EXPECT_LE(distinct.size(), 3000u + 100u);
  // A block copied for its new note still points to the same text, so the copies add no strings.
  EXPECT_EQ(texts.size(), 3000u);  // each text held once
  // A step's after state and the next step's before state are one list.
  const auto& steps = t.doc.UndoSteps();
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i - 1].after.blocks, steps[i].before.blocks);
}

TEST(UndoRedoTest, SavingKeepsThePicturesThatStepsStillName) {
  TestDoc t({u"x"});
  t.doc.book.blocks.push_back(t.doc.NewPictureBlock(SolidPng(4, 4), 4, 4));
  const uint32_t first = t.Block(1).picture.pictureId;
  ASSERT_TRUE(t.doc.SetBlockPicture(t.Id(1), SolidPng(8, 8), 8, 8));
  const uint32_t second = t.Block(1).picture.pictureId;
  // Storing is what drops pictures that nothing names any more. The archive itself is thrown away.
  auto store = [&] {
    auto archive = platform::Archive::ForStoring();
    t.doc.Serialize(archive);
  };
  store();
  // The book now shows the second picture, so only the undo step's before state still names the
  // first.
  EXPECT_TRUE(t.doc.pictures.contains(first));
  EXPECT_TRUE(t.doc.pictures.contains(second));
  ASSERT_TRUE(t.doc.Undo());
  store();
  EXPECT_TRUE(t.doc.pictures.contains(second));  // the redo step names it
  // With the steps gone only the book names pictures, and after the Undo it shows the first, so
  // the next store drops the second.
  t.doc.ClearUndoHistory();
  store();
  EXPECT_TRUE(t.doc.pictures.contains(first));
  EXPECT_FALSE(t.doc.pictures.contains(second));
}

TEST(UndoRedoTest, LoadingEmptiesTheStacks) {
  TestDoc t({u"x"});
  auto archive = platform::Archive::ForStoring();
  t.doc.Serialize(archive);
  // Made after the archive was written, so the stored book has no note and the document has a step
  // that loading must discard.
  ASSERT_TRUE(t.doc.SetBlockNote(t.Id(0), u"n"));
  const auto bytes = archive.TakeBuffer();
  auto reader = platform::Archive::ForLoading(bytes);
  // The archive's direction decides what Serialize does: the same call that stored the book now
  // replaces it.
  t.doc.Serialize(reader);
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  EXPECT_FALSE(t.doc.Undo());
}

TEST(UndoRedoTest, AColourMarkAlreadySetRecordsNothing) {
  Fixture f;
  ASSERT_TRUE(f.doc.SetVersionColourMark(f.Id(1), 0x3636C4));
  ASSERT_EQ(f.doc.UndoSteps().size(), 1u);
  EXPECT_EQ(f.Block(1).versions[2].colour, 0x3636C4u);  // the edit version's mark
  // True means the block now carries the asked colour, even though nothing had to change. False is
  // kept for a block that can't take a mark.
  EXPECT_TRUE(f.doc.SetVersionColourMark(f.Id(1), 0x3636C4));
  EXPECT_EQ(f.doc.UndoSteps().size(), 1u);
  EXPECT_FALSE(f.doc.SetVersionColourMark(f.Id(3), 0x3636C4));  // a picture block has no versions to mark
}

}  // namespace
