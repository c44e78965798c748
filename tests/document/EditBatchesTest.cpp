// Tests of the edit batches: script, agent and command batches as one undo
// step each, the script and agent writes, the chat transcript and the
// incremental save's name rules.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "DocumentTestSupport.h"
#include "document/BookSettings.h"
#include "document/DocumentLifecycle.h"
#include "platform/SettingsStore.h"
#include "tests/support/SilentLifecycleHost.h"
#include "tests/support/TempFolder.h"

namespace {

using docsupport::Fingerprint;
using docsupport::LiveTexts;
using docsupport::TestDoc;

// Only the letter differs, 'A' + i % 26, so the texts are distinct up to 26 blocks. Other tests
// lean on the exact wording: the replace edit searches for "Block" and the quote fix expects a 'B'
// at position 0.
std::vector<std::u16string> Texts(size_t count) {
  std::vector<std::u16string> texts;
  for (size_t i = 0; i < count; ++i) texts.push_back(u"Block " + std::u16string(1, char16_t(u'A' + i % 26)) + u" text.");
  return texts;
}

// The fingerprint covers the whole stored book, so comparing it before the run, after it, after
// Undo and after Redo catches a change in any stored member, not just in the texts.
TEST(ScriptBatch, FiftyEditsAreOneStepAndUndoRestoresTheBook) {
  TestDoc t(Texts(10));
  t.doc.AppendChatMessage(0, u"before");
  const auto before = Fingerprint(t.doc.book);
  t.doc.BeginScriptEdits();
  for (uint32_t i = 0; i < 50; ++i) {
    // The id is looked up by position on every pass, because the added blocks can shift what
    // stands at a position. A list of ids taken before the loop would not reach the new blocks.
    const uint32_t id = t.Id(i % 10);
    switch (i % 5) {
      case 0: EXPECT_TRUE(t.doc.SetVersionTextFromScript(id, 0, u"edit " + std::u16string(1, char16_t(u'a' + i % 26)))); break;
      case 1: EXPECT_TRUE(t.doc.AppendVersionFromScript(id, u"new version")); break;
      case 2: EXPECT_TRUE(t.doc.SetNoteFromScript(id, u"a \"note\"")); break;
      case 3: EXPECT_TRUE(t.doc.AddBlockFromScript(id, kBlockText, u"added", {})); break;
      // The result is left unchecked because the call returns false when the block is already on
      // version 0, which is an ordinary case in this mix.
      case 4: t.doc.SetLiveVersionFromScript(id, 0); break;
    }
  }
  // Chat messages make no step of their own, but the transcript is part of the book. This one has
  // to vanish with the run's Undo and return with its Redo for the fingerprints to match.
  t.doc.AppendChatMessage(1, u"during");
  t.doc.EndScriptEdits();
  const auto after = Fingerprint(t.doc.book);
  EXPECT_NE(after, before);
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);
  ASSERT_TRUE(t.doc.Redo());
  EXPECT_EQ(Fingerprint(t.doc.book), after);
}

// A run that changes nothing is a step all the same, one that restores the
// same state; an end without a begin has no start state and records nothing.
TEST(ScriptBatch, UnchangedRunIsAStepAndEndWithoutBeginNone) {
  TestDoc t(Texts(2));
  t.doc.EndScriptEdits();
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  // Making a step and undoing it leaves one entry to redo. Without it the later check that the run
  // empties the redo list would pass trivially.
  ASSERT_TRUE(t.doc.SetBlockNote(t.Id(0), u"note"));
  ASSERT_TRUE(t.doc.Undo());
  ASSERT_EQ(t.doc.RedoSteps().size(), 1u);
  t.doc.SelectBlock(t.Id(1));
  const auto before = Fingerprint(t.doc.book);
  t.doc.BeginScriptEdits();
  // A write that changes nothing, and one that is put back.
  t.doc.SetVersionTextFromScript(t.Id(1), 0, LiveTexts(t.doc.book)[1]);
  t.doc.SetNoteFromScript(t.Id(1), u"x");
  t.doc.SetNoteFromScript(t.Id(1), u"");
  t.doc.EndScriptEdits();
  EXPECT_EQ(Fingerprint(t.doc.book), before);
  // The note's step was already undone, so the single step counted here is the run's own.
  ASSERT_EQ(t.doc.UndoSteps().size(), 1u);
  EXPECT_TRUE(t.doc.RedoSteps().empty());
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);
  // Undoing the run goes back to its start, where the note had already been taken back, and not to
  // the state in which it was set.
  EXPECT_EQ(t.Block(0).note, u"");
}

// Typing that is still pending when a run begins must not melt into the run's snapshot. Two steps
// are expected, one for the typing and one for the run, and a single Undo has to stop at the typed
// text.
TEST(ScriptBatch, PendingTypingBeforeTheRunStaysItsOwnStep) {
  TestDoc t(Texts(2));
  t.doc.LoadPendingTextEdit(t.Id(0), 0);
  ASSERT_TRUE(t.doc.SetVersionTextById(t.Id(0), t.Block(0).versions[0].id, u"typed"));
  const auto typed = Fingerprint(t.doc.book);
  t.doc.BeginScriptEdits();
  t.doc.SetVersionTextFromScript(t.Id(1), 0, u"scripted");
  t.doc.EndScriptEdits();
  EXPECT_EQ(t.doc.UndoSteps().size(), 2u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), typed);
}

// Operations that record a step of their own elsewhere must add none inside a run and must not
// replace its start snapshot, or Undo would stop halfway through the run.
TEST(ScriptBatch, ReplaceAllAndRecordingOperationsInsideKeepTheRunsSnapshot) {
  TestDoc t({u"the cat", u"a cat", u"A first paragraph of some length.\n\nA second paragraph of some length."});
  t.doc.chunking.orphanMaxLength = 0;
  const auto before = Fingerprint(t.doc.book);
  t.doc.BeginScriptEdits();
  // The script host calls general operations inside the run's write scope.
  const CBrindlecastDoc::RunWriteScope run(t.doc);
  t.doc.SetVersionTextFromScript(t.Id(0), 0, u"the cat sat");
  uint32_t blocks = 0;
  // One match in "the cat sat", which the run has just written, and one in "a cat" give 2. The
  // replacement therefore works on the run's current text, not on the text at its start.
  EXPECT_EQ(t.doc.ReplaceInBook(u"cat", u"dog", false, true, 0, blocks), 2u);
  EXPECT_TRUE(t.doc.SplitBlock(t.Id(2)));
  EXPECT_TRUE(t.doc.AppendVersionFromScript(t.Id(1), u"v2"));
  EXPECT_TRUE(t.doc.SetLiveVersionFromScript(t.Id(1), 0));
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  // The write scope lives until the end of the test, so it is still open here: the batch closes on
  // this call, not on the scope's destruction.
  t.doc.EndScriptEdits();
  EXPECT_EQ(LiveTexts(t.doc.book)[0], u"the dog sat");
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);
}

// An agent run without writes leaves no step and no modified flag, unlike a script run, which is a
// step even when nothing changed.
TEST(AgentBatch, NothingWrittenLeavesTheStackAlone) {
  TestDoc t(Texts(2));
  t.doc.BeginAgentRun();
  t.doc.EndAgentRun();
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  EXPECT_FALSE(t.doc.IsModified());
}

TEST(AgentBatch, WritesInsideAreReportedOnlyAtTheEnd) {
  TestDoc t({u"Old text.", u"Summary here.", u""});
  // The kinds are set directly on the book, before the fingerprint, so they belong to the start
  // state and cause no hints.
  t.Block(1).kind = kBlockSummary;
  t.Block(2).kind = kBlockSummary;
  const auto before = Fingerprint(t.doc.book);
  t.doc.BeginAgentRun();
  t.doc.BeginAgentRun();  // ignored: the snapshot stays
  // With true as the last argument the result becomes a second, live version and the old text is
  // kept; with false it replaces the text in place. The straight quotes are stored as curly ones.
  EXPECT_TRUE(t.doc.WriteAgentResult(t.Id(0), u"New \"text\".", true));
  bool skipped = false;
  // The summary already has text, so in this mode it is left alone. The call still returns true,
  // and only the skipped flag tells this from the write to the empty summary below.
  EXPECT_TRUE(t.doc.WriteAgentSummary(t.Id(1), u"other", 1, skipped));
  EXPECT_TRUE(skipped);
  EXPECT_TRUE(t.doc.WriteAgentSummary(t.Id(2), u"filled", 1, skipped));
  EXPECT_FALSE(skipped);
  EXPECT_FALSE(t.doc.WriteAgentSummary(t.Id(0), u"not a summary", 0, skipped));
  EXPECT_TRUE(t.view.hints.empty());
  EXPECT_FALSE(t.doc.IsModified());
  t.doc.EndAgentRun();
  // One rebuild hint with block id 0 stands for all the writes of the run, however many blocks
  // they touched.
  EXPECT_EQ(t.view.hints, (std::vector<docsupport::Hint>{{HintRebuildAll, 0}}));
  EXPECT_TRUE(t.doc.IsModified());
  EXPECT_EQ(LiveTexts(t.doc.book), (std::vector<std::u16string>{u"New \u201Ctext\u201D.", u"Summary here.", u"filled"}));
  EXPECT_EQ(t.Block(0).versions.size(), 2u);
  EXPECT_EQ(t.Block(0).liveIndex, 1u);
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);
}

// No agent write is made here. The run must count as changed through the general operations alone,
// otherwise its end would drop the snapshot and the changes could not be undone.
TEST(AgentBatch, OperationsThatRecordStepsMakeTheRunChanged) {
  TestDoc t({u"Chapter One", u"A first paragraph of some length.\n\nA second paragraph of some length."});
  t.doc.chunking.orphanMaxLength = 0;
  const auto before = Fingerprint(t.doc.book);
  t.doc.BeginAgentRun();
  {
    const CBrindlecastDoc::RunWriteScope run(t.doc);
    // Just one of the two blocks contains "Chapter", hence one summary point.
    EXPECT_EQ(t.doc.AddSummaryPoints(u"Chapter"), 1u);
    EXPECT_TRUE(t.doc.AutoSplitParagraphs());
  }
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  t.doc.EndAgentRun();
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);
}

// With no run open there is no end to wait for, so the hint names the block and the modified flag
// is set straight away.
TEST(AgentBatch, WriteOutsideARunUpdatesAtOnce) {
  TestDoc t({u"Old."});
  EXPECT_TRUE(t.doc.WriteAgentResult(t.Id(0), u"New.", false));
  EXPECT_EQ(t.view.hints, (std::vector<docsupport::Hint>{{HintBlockChanged, t.Id(0)}}));
  EXPECT_TRUE(t.doc.IsModified());
  EXPECT_EQ(t.Block(0).versions.size(), 1u);
  EXPECT_EQ(LiveTexts(t.doc.book)[0], u"New.");
}

// The two runs overlap without nesting. The snapshot of the first begin serves both, and the step
// is recorded when the last open run ends, so one Undo takes back both runs' writes.
TEST(Batches, InterleavedRunsUndoToTheEarliestStart) {
  TestDoc t(Texts(3));
  const auto before = Fingerprint(t.doc.book);
  t.doc.BeginScriptEdits();
  t.doc.SetVersionTextFromScript(t.Id(0), 0, u"by script");
  t.doc.BeginAgentRun();
  t.doc.WriteAgentResult(t.Id(1), u"by agent", false);
  t.doc.EndScriptEdits();
  // The script run has ended but the agent run is still open, so no step may exist yet. A step
  // made here would leave the "late" write outside it.
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  t.doc.SetVersionTextFromScript(t.Id(2), 0, u"late");
  t.doc.EndAgentRun();
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);
  // Recording works again once every batch is closed.
  EXPECT_FALSE(t.doc.SetLiveVersionFromScript(t.Id(0), 0));
  // The combined step was undone before this, so the one step counted next belongs to this
  // version.
  EXPECT_TRUE(t.doc.AddVersion(t.Id(0), u"v"));
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
}

// Edits a user can make from the panes and commands, each on a book of
// three text blocks; each returns whether it changed anything.
const std::vector<std::pair<const char*, std::function<bool(TestDoc&)>>>& UserEdits() {
  // Each edit must change something both on a fresh book and on one whose block 0 was rewritten by
  // a run, because the gate test repeats it afterwards. Replacing "Block", for example, still
  // finds blocks 1 and 2.
  static const std::vector<std::pair<const char*, std::function<bool(TestDoc&)>>> edits = {
      {"edit text", [](TestDoc& t) { return t.doc.SetEditVersionText(t.Id(0), u"typed over"); }},
      {"typing", [](TestDoc& t) { return t.doc.SetVersionTextById(t.Id(0), t.Block(0).versions[0].id, u"typing"); }},
      {"add version", [](TestDoc& t) { return t.doc.AddVersion(t.Id(1), u"mine"); }},
      {"grade", [](TestDoc& t) { return t.doc.SetVersionGrade(t.Id(1), 3); }},
      {"move", [](TestDoc& t) { return t.doc.MoveBlock(t.Id(0), 3); }},
      {"delete", [](TestDoc& t) { return t.doc.DeleteBlock(t.Id(2)); }},
      {"note", [](TestDoc& t) { return t.doc.SetBlockNote(t.Id(2), u"my note"); }},
      {"new block", [](TestDoc& t) { return t.doc.InsertEmptyBlockAfter(t.Id(0)); }},
      {"style", [](TestDoc& t) { return t.doc.SetParagraphStyle(t.Id(1), 2); }},
      {"merge", [](TestDoc& t) { return t.doc.MergeWithNextBlock(t.Id(1)); }},
      {"replace all",
       [](TestDoc& t) {
         uint32_t blocks = 0;
         return t.doc.ReplaceInBook(u"Block", u"Piece", true, true, 0, blocks) > 0;
       }},
      {"quote fix",
       [](TestDoc& t) { return document::ApplyQuoteFixes(t.doc, {{t.Block(2).versions[0].id, 0, u'B', u'b'}}); }},
      {"apostrophes", [](TestDoc& t) { return t.doc.SetApostropheWords({u"tis"}); }},
  };
  return edits;
}

// This is the control for the refusal test: every edit returns true here without a status message,
// so a false during a run comes from the gate and not from an edit that had nothing to do.
TEST(EditGate, EveryUserEditWorksOutsideARun) {
  for (const auto& [name, edit] : UserEdits()) {
    TestDoc t(Texts(3));
    EXPECT_TRUE(edit(t)) << name;
    EXPECT_TRUE(t.host.statuses.empty()) << name;
  }
}

TEST(EditGate, UserEditsDuringARunAreRefusedAndUndoOfTheRunRestoresTheBook) {
  // What differs between the two kinds of run: how it starts, writes and ends, and the exact
  // status text a refused user edit shows.
  struct Run {
    const char* name;
    std::function<void(CBrindlecastDoc&)> begin, write, end;
    std::u16string status;
  };
  const Run runs[] = {
      {"script", [](CBrindlecastDoc& d) { d.BeginScriptEdits(); },
       [](CBrindlecastDoc& d) { d.SetVersionTextFromScript(d.book.blocks[0].id, 0, u"by the script"); },
       [](CBrindlecastDoc& d) { d.EndScriptEdits(); }, u"Editing is paused while the script runs"},
      {"agent", [](CBrindlecastDoc& d) { d.BeginAgentRun(); },
       [](CBrindlecastDoc& d) { d.WriteAgentResult(d.book.blocks[0].id, u"by the agent", false); },
       [](CBrindlecastDoc& d) { d.EndAgentRun(); }, u"Editing is paused while the recipe runs"},
  };
  // Every pair of run and edit gets a document of its own, 2 × 13 = 26 in all, so that a status or
  // step from one pair cannot hide a failure in another.
  for (const Run& run : runs) {
    for (const auto& [name, edit] : UserEdits()) {
      TestDoc t(Texts(3));
      const auto before = Fingerprint(t.doc.book);
      run.begin(t.doc);
      run.write(t.doc);
      // Taken after the run's own write, so the comparisons below show that the refused edit left
      // the book alone while the write stayed.
      const auto written = Fingerprint(t.doc.book);
      EXPECT_FALSE(edit(t)) << run.name << ", " << name;
      EXPECT_EQ(Fingerprint(t.doc.book), written) << run.name << ", " << name;
      // The whole list is compared, so a refusal must show its message exactly once. It is checked
      // before the Undo attempt, whose own messages are therefore not covered.
      EXPECT_EQ(t.host.statuses, std::vector<std::u16string>{run.status}) << run.name << ", " << name;
      EXPECT_FALSE(t.doc.Undo()) << run.name << ", " << name;  // no going back under the run either
      EXPECT_EQ(Fingerprint(t.doc.book), written) << run.name << ", " << name;
      run.end(t.doc);
      ASSERT_EQ(t.doc.UndoSteps().size(), 1u) << run.name << ", " << name;
      ASSERT_TRUE(t.doc.Undo());
      EXPECT_EQ(Fingerprint(t.doc.book), before) << run.name << ", " << name;
      // With the run over the user edits again.
      ASSERT_TRUE(t.doc.Redo());
      EXPECT_TRUE(edit(t)) << run.name << ", " << name;
    }
  }
}

// The gate is lifted for the lifetime of the scope object and closes again when the block ends,
// while the run goes on. Both operations made inside it still fall into the run's single step.
TEST(EditGate, TheRunsOwnCallsGoThroughItsWriteScope) {
  TestDoc t(Texts(3));
  const auto before = Fingerprint(t.doc.book);
  t.doc.BeginScriptEdits();
  EXPECT_TRUE(t.doc.UserEditsPaused());
  {
    const CBrindlecastDoc::RunWriteScope run(t.doc);
    EXPECT_FALSE(t.doc.UserEditsPaused());
    EXPECT_TRUE(t.doc.AddVersion(t.Id(1), u"scripted version"));
    EXPECT_TRUE(t.doc.MoveBlock(t.Id(0), 3));
  }
  EXPECT_TRUE(t.doc.UserEditsPaused());
  // The same operation on the same block succeeded inside the scope, so only the missing scope
  // makes it fail here.
  EXPECT_FALSE(t.doc.AddVersion(t.Id(1), u"user version"));
  EXPECT_TRUE(t.doc.UndoSteps().empty());
  t.doc.EndScriptEdits();
  EXPECT_FALSE(t.doc.UserEditsPaused());
  ASSERT_EQ(t.doc.UndoSteps().size(), 1u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);
}

TEST(ScriptWrites, RefusalsAndIndexRules) {
  TestDoc t({u"a", u"b"});
  // Turning the block into a picture makes the text write to it below fail, although version 0
  // exists.
  t.Block(1).kind = kBlockPicture;
  EXPECT_FALSE(t.doc.SetVersionTextFromScript(t.Id(0), 1, u"x"));
  EXPECT_FALSE(t.doc.SetVersionTextFromScript(t.Id(1), 0, u"x"));
  EXPECT_FALSE(t.doc.AppendVersionFromScript(999, u"x"));
  EXPECT_FALSE(t.doc.DeleteVersionFromScript(t.Id(0), 0));  // only version
  EXPECT_FALSE(t.doc.SetNoteFromScript(999, u"n"));
  // Id 0 names no block. It is accepted as the place for the first block of an empty book, as the
  // second half of the test shows, and refused once the book has blocks.
  EXPECT_FALSE(t.doc.AddBlockFromScript(0, kBlockText, u"x", {}));  // book not empty
  EXPECT_FALSE(t.doc.AddBlockFromScript(999, kBlockText, u"x", {}));
  // A refused write must not reach the views either.
  EXPECT_TRUE(t.view.hints.empty());

  TestDoc empty;
  EXPECT_TRUE(empty.doc.AddBlockFromScript(0, kBlockLore, u"x", u"n"));
  EXPECT_EQ(empty.doc.book.blocks.at(0).kind, kBlockLore);
  EXPECT_EQ(empty.view.hints.back().first, HintBlockListChanged);
}

// Both indexes follow the same rule: one above the removed version drops by one, one below it
// stays, and one on it stays unless that was the last version, when it moves to the new last.
TEST(ScriptWrites, DeleteVersionMovesTheIndexes) {
  struct Case {
    uint32_t live, edit, removed, liveAfter, editAfter;
  };
  // With v0, v1 and v2, the first case removes v1: live 2 becomes 1 and still means v2, while edit
  // 0 stays. In the second, index 1 stays and now means v2. In the third, v2 goes and both indexes
  // fall back to 1.
  const Case cases[] = {{2, 0, 1, 1, 0}, {1, 1, 1, 1, 1}, {2, 2, 2, 1, 1}, {0, 2, 0, 0, 1}};
  for (const auto& c : cases) {
    TestDoc t({u"v0"});
    t.doc.AppendVersionFromScript(t.Id(0), u"v1");
    t.doc.AppendVersionFromScript(t.Id(0), u"v2");
    // Set directly, after the versions are appended, so that each case starts from exactly the
    // pair in the table.
    t.Block(0).liveIndex = c.live;
    t.Block(0).editIndex = c.edit;
    ASSERT_TRUE(t.doc.DeleteVersionFromScript(t.Id(0), c.removed));
    EXPECT_EQ(t.Block(0).liveIndex, c.liveAfter) << c.removed;
    EXPECT_EQ(t.Block(0).editIndex, c.editAfter) << c.removed;
  }
}

// Chat changes record no step, yet a step's snapshot holds the transcript. Undoing an unrelated
// edit therefore also drops the messages that came after it.
TEST(Chat, MessagesAreKeptWithoutStepsAndUndoneWithSnapshots) {
  TestDoc t({u"a"});
  t.doc.AppendChatMessage(0, u"hello");
  EXPECT_TRUE(t.doc.IsModified());
  t.doc.SetModifiedFlag(false);
  // Writing the text a message already has, or writing to index 5 when there is one message, must
  // leave the modified flag clear.
  t.doc.SetChatMessageText(0, u"hello");
  t.doc.SetChatMessageText(5, u"nothing");
  EXPECT_FALSE(t.doc.IsModified());
  // This step's snapshot is taken while the transcript holds just "hello", which is what the Undo
  // below brings back.
  ASSERT_TRUE(t.doc.InsertEmptyBlockAfter(t.Id(0)));
  t.doc.AppendChatMessage(1, u"reply");
  t.doc.SetChatMessageText(1, u"longer reply");
  EXPECT_EQ(t.doc.book.chatMessages.size(), 2u);
  EXPECT_TRUE(t.doc.UndoSteps().size() == 1u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(t.doc.book.chatMessages, (std::vector<KeyedText>{{0, u"hello"}}));
}

TEST(Chat, ErasingAndTheSystemPromptSetModifiedOnlyWhenTheyChange) {
  TestDoc t({u"a"});
  for (const char16_t* text : {u"q1", u"a1", u"q2"}) t.doc.AppendChatMessage(text[0] == u'q' ? 0 : 1, text);
  t.doc.SetModifiedFlag(false);
  // There are three messages, so start 3 lies past the end. Together with the count of 0 and the
  // prompt that is already empty, these are three calls that change nothing.
  t.doc.EraseChatMessages(3, 1);
  t.doc.EraseChatMessages(0, 0);
  t.doc.SetChatSystemPrompt(u"");
  EXPECT_FALSE(t.doc.IsModified());
  // Starting at 1 only two messages remain, so the count of 5 removes those two and leaves "q1".
  t.doc.EraseChatMessages(1, 5);  // clamped to the end
  EXPECT_EQ(t.doc.book.chatMessages, (std::vector<KeyedText>{{0, u"q1"}}));
  EXPECT_TRUE(t.doc.IsModified());
  t.doc.SetModifiedFlag(false);
  t.doc.SetChatSystemPrompt(u"Be brief.");
  EXPECT_EQ(t.doc.book.chatSystemPrompt, u"Be brief.");
  EXPECT_TRUE(t.doc.IsModified());
  EXPECT_TRUE(t.doc.UndoSteps().empty());
}

TEST(SaveIncremental, NeverSavedOrBadNames) {
  TestDoc t({u"a"});
  // The document has no path, so there is nothing to number a copy from; this is a plain false,
  // not an exception.
  EXPECT_FALSE(t.doc.SaveIncremental(u"", u"", false));
  EXPECT_FALSE(t.doc.SaveIncremental(u"label", u"copy.qfk", true));
  // Separators, the dot names, a drive prefix and absolute paths in both styles are refused on
  // every platform, so a named copy cannot land outside its folder.
  const std::u16string bad[] = {u"../escape.qfk", u"sub/copy.qfk", u"..", u"C:copy.qfk", u"\\\\server\\x.qfk",
                                u"/tmp/abs.qfk", u"."};
  // This document was never saved and yet the call throws instead of returning false, so the name
  // is checked before the missing path is.
  for (const auto& name : bad) EXPECT_THROW(t.doc.SaveIncremental(u"", name, true), std::invalid_argument);
}

namespace fs = std::filesystem;

using testsupport::SilentLifecycleHost;

// Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string, so
// callers must check for that before they compare contents.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A home folder of its own, so the Documents folder is a temporary one.
class SaveIncrementalFiles : public ::testing::Test {
 protected:
  // The old values are copied before the variables are changed, since the pointer from getenv need
  // not survive a setenv. Clearing the folder first removes what an aborted run may have left.
  void SetUp() override {
    root_ = testing_support::MakeTempFolder("qf-incremental");
    fs::remove_all(root_);
    fs::create_directories(root_ / "config");
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* value = ::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("HOME", root_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  void TearDown() override {
    // A variable that was not set before is removed again rather than set to an empty string,
    // which programs can tell apart.
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    fs::remove_all(root_);
  }
  fs::path root_;
  // Each changed variable with its former value; nullopt means it was not set.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SaveIncrementalFiles, NumberedCopiesBesideAndNamedCopiesInSaves) {
  TestDoc t({u"Some text."});
  SilentLifecycleHost host(root_ / "config" / "Quillfern.ini");
  t.doc.SetLifecycleHost(&host);
  // Only the path is set; no file exists there yet. The check for book.qfk below shows that the
  // incremental save writes the book itself as well as the numbered copy.
  t.doc.SetPathName(root_ / "book.qfk");
  t.doc.SetModifiedFlag(true);

  ASSERT_TRUE(t.doc.SaveIncremental(u"draft", u"", false));
  // An empty label becomes "step". The number starts at 1 again although book_draft_1.qfk exists,
  // so it is counted for each label.
  ASSERT_TRUE(t.doc.SaveIncremental(u"", u"", false));
  EXPECT_TRUE(fs::exists(root_ / "book.qfk"));
  EXPECT_TRUE(fs::exists(root_ / "book_draft_1.qfk"));
  EXPECT_TRUE(fs::exists(root_ / "book_step_1.qfk"));
  EXPECT_EQ(t.doc.pathName, root_ / "book.qfk");
  EXPECT_FALSE(t.doc.IsModified());
  // The host's list of saved paths stays empty: an incremental save is not reported to it as an
  // ordinary save.
  EXPECT_TRUE(host.savedPaths.empty());

  // A named copy goes into the Saves folder of Documents/Quillfern (where
  // the agent's named copies go), which this save does not make: while it is
  // missing the copy fails, says why, and no folder appears.
  const fs::path quillfern = root_ / "Documents" / "Quillfern";
  EXPECT_FALSE(t.doc.SaveIncremental(u"", u"copy.qfk", false));
  EXPECT_FALSE(fs::exists(quillfern));
  ASSERT_EQ(host.messages.size(), 1u);
  // rfind with position 0 tests for a prefix, so the reason that follows in the message may vary.
  EXPECT_EQ(host.messages[0].rfind(u"Failed to save document.", 0), 0u);
  EXPECT_EQ(t.doc.pathName, root_ / "book.qfk");

  const fs::path saves = quillfern / "Saves";
  fs::create_directories(saves);
  ASSERT_TRUE(t.doc.SaveIncremental(u"", u"copy.qfk", false));
  EXPECT_EQ(fs::directory_iterator(quillfern)->path(), saves);  // the only entry
  const std::string first = ReadAll(saves / "copy.qfk");
  // Without this check a missing file would compare equal to another missing one below.
  EXPECT_FALSE(first.empty());
  // The changed text makes sure a rewritten copy would differ. The next save, without overwrite,
  // must return true and keep the old bytes; the one with overwrite must replace them.
  t.doc.SetVersionTextFromScript(t.Id(0), 0, u"Changed text that is longer.");
  ASSERT_TRUE(t.doc.SaveIncremental(u"", u"copy.qfk", false));
  EXPECT_EQ(ReadAll(saves / "copy.qfk"), first);
  ASSERT_TRUE(t.doc.SaveIncremental(u"", u"copy.qfk", true));
  EXPECT_NE(ReadAll(saves / "copy.qfk"), first);

  // A copy whose state cannot be read (a name longer than the file system
  // takes) is an error of the file system, not a copy skipped.
  const std::u16string tooLong = std::u16string(300, u'x') + u".qfk";
  // Caught by hand because the message is inspected: it must name the existence check, which shows
  // that the error came from there and not from a later attempt to write.
  try {
    t.doc.SaveIncremental(u"", tooLong, false);
    ADD_FAILURE() << "no error for a name the file system cannot take";
  } catch (const fs::filesystem_error& error) {
    EXPECT_NE(std::string(error.what()).find("exists"), std::string::npos) << error.what();
  }
}

}  // namespace
