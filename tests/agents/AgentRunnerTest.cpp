// Recipe runs over a real document against the loopback server, with
// runOnUi calling each closure directly: failures, cancel, the one undo step
// of a run, the edit gate and where Save Incremental may write.
#include "agents/AgentRunner.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

#include "agents/AgentDocumentWork.h"
#include "tests/agents/AgentTestSupport.h"
#include "tests/support/TempFolder.h"

namespace agents {
namespace {

using namespace std::chrono_literals;
using agenttest::Reply;
using docsupport::LiveTexts;
using testing_http::ScriptedReply;
namespace fs = std::filesystem;

// Leaves the other settings at their defaults. A test that needs more changes them afterwards
// through recipe_.steps[i].
AgentRecipeStep StepOf(AgentStepType type) {
  AgentRecipeStep step;
  step.type = type;
  return step;
}

// The context holds pointers to the fixture's recipe, prompt settings, document and cancel flag,
// so a test sets up these members first and then calls Run(), which returns when the run has
// ended.
class AgentRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    promptFlow_.SetDefaults();
    context_.document = &doc_.doc;
    context_.recipe = &recipe_;
    context_.promptFlow = &promptFlow_;
    // The hook runs before the closure, so it sees the book as the closure before left it.
    // Returning true tells the run that the closure was carried out;
    // AWindowThatGoesAwayFailsTheRun returns false instead.
    context_.runOnUi = [this](const std::function<void()>& closure) {
      ++closures_;
      if (beforeClosure_) beforeClosure_();
      closure();
      return true;
    };
    context_.baseUrl = server_.BaseUrl();
    context_.model = u"test-model";
    context_.includeModel = true;
    context_.cancelFlag = &cancel_;
    context_.timeouts.whole.receive = 5s;
    // The client's own lines about each request are left out.
    monitor_.onLog = [this](AgentLogLevel level, const std::u16string& text) {
      // The tests compare log_ whole, level and text together, so an extra line or a changed order
      // fails them.
      if (!agenttest::IsClientLine(text)) log_.push_back({level, text});
    };
    doc_.doc.chunking.orphanMaxLength = 0;
    // Keeps a copy of each report, because monitor_.state goes on changing while the run proceeds.
    monitor_.onProgress = [this](const AgentExecutionState& state) { progress_.push_back(state); };
  }

  // False stands for a failed run as well as a cancelled one; monitor_.state.state tells the two
  // apart.
  bool Run() { return RunAgentRecipe(monitor_, context_); }

  // Builds its list from all of log_, so a test with a second run clears log_ first or it would
  // see the old errors too.
  std::vector<std::u16string> ErrorLines() const {
    std::vector<std::u16string> lines;
    for (const auto& [level, text] : log_) {
      if (level == AgentLogLevel::Error) lines.push_back(text);
    }
    return lines;
  }

  testing_http::LoopbackServer server_;
  docsupport::TestDoc doc_{{u"One.", u"Two.", u"Three.", u"Four."}};
  AgentRecipe recipe_{u"r", u"R", {}};
  llm::PromptFlowSettings promptFlow_;
  AgentRunContext context_;
  AgentRunMonitor monitor_;
  // Atomic because the cancel test sets it from another thread while Run() is busy.
  std::atomic<bool> cancel_{false};
  // Optional: when it is empty, runOnUi goes straight to the closure.
  std::function<void()> beforeClosure_;
  int closures_ = 0;
  std::vector<std::pair<AgentLogLevel, std::u16string>> log_;
  std::vector<AgentExecutionState> progress_;
};

TEST_F(AgentRunnerTest, ServerErrorOnTheThirdBlockKeepsTheFirstTwo) {
  recipe_.steps = {StepOf(AgentStepType::AiLoopText)};
  server_.Enqueue(Reply("New one."));
  server_.Enqueue(Reply("New two."));
  // The third block gets the error, and no reply is queued for the fourth because the run must
  // stop before asking for it.
  server_.Enqueue(ScriptedReply::Whole(500, R"({"error":{"message":"overloaded"}})"));
  const std::vector<uint8_t> before = docsupport::Fingerprint(doc_.doc.book);
  // How the second block looks right after its reply was written.
  std::optional<std::pair<uint32_t, uint32_t>> justWritten;
  // Block 1 gains its second version when its reply is written, so the first closure after that
  // write sees it before it is settled. The check on justWritten keeps this first sight from being
  // overwritten by later closures.
  beforeClosure_ = [&] {
    const BookBlock& block = doc_.Block(1);
    if (!justWritten && block.versions.size() == 2) justWritten = std::pair(block.liveIndex, block.editIndex);
  };

  EXPECT_FALSE(Run());
  EXPECT_EQ(monitor_.state.state, AgentRunState::Failed);
  // The reply waits as the edit version beside the old live text...
  EXPECT_EQ(justWritten, std::pair(0u, 1u));
  EXPECT_EQ(LiveTexts(doc_.doc.book), (std::vector<std::u16string>{u"New one.", u"New two.", u"Three.", u"Four."}));
  // ...until the block is settled, here on the way out.
  const BookBlock& second = doc_.Block(1);
  EXPECT_EQ(second.versions.size(), 2u);
  // Settling moved the live index from 0 to 1, where the edit index already was. The old text
  // stays as version 0.
  EXPECT_EQ(std::pair(second.liveIndex, second.editIndex), std::pair(1u, 1u));
  // The message names the block by its id, not by its position in the loop.
  const std::u16string expected =
      u"AI loop (text) failed on block " + platform::Utf8ToUtf16(std::to_string(doc_.Id(2))) + u": ";
  ASSERT_EQ(ErrorLines().size(), 1u);
  // Compared by its beginning, since the rest carries details of the failed request. The next
  // check wants the server's own message among them.
  EXPECT_EQ(ErrorLines()[0].substr(0, expected.size()), expected);
  EXPECT_NE(ErrorLines()[0].find(u"overloaded"), std::u16string::npos) << platform::Utf16ToUtf8(ErrorLines()[0]);
  EXPECT_EQ(monitor_.state.error, ErrorLines()[0]);
  // Counts from 1: the failed block is at index 2 in the book and is reported as 3.
  EXPECT_EQ(monitor_.state.blockIndex, 3u);

  // The loop is one undo step, and the edit gate is open again.
  EXPECT_FALSE(doc_.doc.AgentBatchOpen());
  EXPECT_EQ(doc_.doc.UndoSteps().size(), 1u);
  EXPECT_TRUE(doc_.doc.IsModified());
  // A single Undo must take back both written replies, giving the same fingerprint as before the
  // run.
  ASSERT_TRUE(doc_.doc.Undo());
  EXPECT_EQ(docsupport::Fingerprint(doc_.doc.book), before);
}

TEST_F(AgentRunnerTest, CancelDuringARequestStopsAtOnceAndKeepsWhatWasWritten) {
  recipe_.steps = {StepOf(AgentStepType::AiLoopText), StepOf(AgentStepType::Collapse)};
  server_.Enqueue(Reply("New one."));
  server_.Enqueue(ScriptedReply().Stall());
  // No timeout of the client ends the stalled request: only Cancel does.
  context_.timeouts.whole.receive = 10min;
  // A plain bool is enough: the canceller writes it, and this thread reads it only after join().
  bool requested = false;
  // Waits for two requests, the answered one for block 0 and the stalled one for block 1, and then
  // cancels. After 30 seconds it cancels anyway, so a run that never sends its second request
  // fails at the assertion below instead of hanging.
  std::thread canceller([this, &requested] {
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!(requested = server_.Requests().size() >= 2) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(5ms);
    cancel_ = true;
  });
  EXPECT_FALSE(Run());
  canceller.join();
  ASSERT_TRUE(requested) << "the second request never reached the server";
  EXPECT_EQ(monitor_.state.state, AgentRunState::Cancelled);
  EXPECT_EQ(monitor_.state.currentStep, 0u);  // Collapse never ran
  EXPECT_TRUE(ErrorLines().empty());
  EXPECT_EQ(LiveTexts(doc_.doc.book), (std::vector<std::u16string>{u"New one.", u"Two.", u"Three.", u"Four."}));
  EXPECT_EQ(doc_.Block(0).versions.size(), 2u);  // not collapsed
  EXPECT_EQ(doc_.Block(0).liveIndex, 1u);        // settled on the way out
  EXPECT_EQ(doc_.doc.UndoSteps().size(), 1u);
  EXPECT_FALSE(doc_.doc.AgentBatchOpen());
}

TEST_F(AgentRunnerTest, CancelBeforeTheFirstStepRunsNothing) {
  recipe_.steps = {StepOf(AgentStepType::Collapse)};
  cancel_ = true;
  EXPECT_FALSE(Run());
  EXPECT_EQ(monitor_.state.state, AgentRunState::Cancelled);
  // Index 0 is also what a run inside its first step reports, so the empty step name and the empty
  // log are what show that the step never began.
  EXPECT_EQ(monitor_.state.currentStep, 0u);
  EXPECT_TRUE(monitor_.state.stepName.empty());
  EXPECT_TRUE(log_.empty());
}

// Each AI loop is one undo step, and each other step's operation one of its
// own: Undo takes back a Split, then a Collapse, then the whole loop.
TEST_F(AgentRunnerTest, EachLoopAndEachOperationIsAnUndoStep) {
  // Gives block 0 two versions, so the limit of one version below keeps it out of the loop. That
  // is why three replies serve four blocks.
  doc_.doc.AddVersion(doc_.Id(0), u"One again.");
  // Drops the step of the setup, so that the three steps counted at the end all belong to the run.
  doc_.doc.ClearUndoHistory();
  recipe_.steps = {StepOf(AgentStepType::AiLoopText), StepOf(AgentStepType::Collapse),
                   StepOf(AgentStepType::SplitParagraphs)};
  recipe_.steps[0].aiLoopText.maxVersions = 1;  // the three blocks with one version
  // The blank line inside this reply is where Split Paragraphs later cuts the block in two, making
  // five blocks of four.
  server_.Enqueue(Reply("Two a.\n\nTwo b."));
  server_.Enqueue(Reply("Three."));
  server_.Enqueue(Reply("Four."));
  const std::vector<uint8_t> before = docsupport::Fingerprint(doc_.doc.book);
  std::vector<std::vector<uint8_t>> afterSteps;  // the book after the loop and after Collapse
  int stepsSeen = 0;
  beforeClosure_ = [&] {
    // The first closure of a step after the loop's end and after Collapse.
    const int now = int(monitor_.state.currentStep);
    // currentStep goes from 0 to 1 to 2, and each rise is noted once. The hook comes before the
    // closure, so the new step has not touched the book yet: entry 0 is the book after the loop,
    // entry 1 the book after Collapse.
    if (now > stepsSeen) {
      stepsSeen = now;
      afterSteps.push_back(docsupport::Fingerprint(doc_.doc.book));
    }
  };
  ASSERT_TRUE(Run());
  EXPECT_EQ(server_.Requests().size(), 3u);
  EXPECT_EQ(LiveTexts(doc_.doc.book),
            (std::vector<std::u16string>{u"One again.", u"Two a.", u"Two b.", u"Three.", u"Four."}));
  ASSERT_EQ(afterSteps.size(), 2u);
  ASSERT_EQ(doc_.doc.UndoSteps().size(), 3u);
  ASSERT_TRUE(doc_.doc.Undo());  // the Split
  EXPECT_EQ(docsupport::Fingerprint(doc_.doc.book), afterSteps[1]);
  ASSERT_TRUE(doc_.doc.Undo());  // the Collapse
  EXPECT_EQ(docsupport::Fingerprint(doc_.doc.book), afterSteps[0]);
  ASSERT_TRUE(doc_.doc.Undo());  // every reply of the loop
  EXPECT_EQ(docsupport::Fingerprint(doc_.doc.book), before);
  // The history was cleared before the run, so nothing is left after its three steps.
  EXPECT_FALSE(doc_.doc.Undo());
}

// A run that changed nothing records nothing and leaves redo alone.
TEST_F(AgentRunnerTest, ARunThatChangesNothingKeepsRedo) {
  // Setting a note and undoing it leaves one redo step, which any newly recorded edit would be
  // expected to discard.
  ASSERT_TRUE(doc_.doc.SetBlockNote(doc_.Id(0), u"n"));
  ASSERT_TRUE(doc_.doc.Undo());
  ASSERT_EQ(doc_.doc.RedoSteps().size(), 1u);
  // Cleared after the setup edits, so a set flag at the end could come only from the run.
  doc_.doc.SetModifiedFlag(false);
  doc_.view.hints.clear();
  // The blocks have one version and one paragraph each, so Collapse and Split Paragraphs find
  // nothing to do. The Note step adds no line to the log.
  recipe_.steps = {StepOf(AgentStepType::Collapse), StepOf(AgentStepType::SplitParagraphs),
                   StepOf(AgentStepType::Note)};
  ASSERT_TRUE(Run());
  EXPECT_EQ(doc_.doc.UndoSteps().size(), 0u);
  EXPECT_EQ(doc_.doc.RedoSteps().size(), 1u);
  EXPECT_FALSE(doc_.doc.IsModified());
  EXPECT_EQ(log_, (std::vector<std::pair<AgentLogLevel, std::u16string>>{
                      {AgentLogLevel::Info, u"Collapse made no changes."},
                      {AgentLogLevel::Info, u"Split Paragraphs made no changes."}}));
  EXPECT_TRUE(doc_.doc.Redo());
}

// While a run holds the book the user's edits are refused with the reason;
// the run's own writes pass.
TEST_F(AgentRunnerTest, UserEditsArePausedWhileARunHoldsTheBook) {
  recipe_.steps = {StepOf(AgentStepType::AiLoopText)};
  recipe_.steps[0].aiLoopText.writeMode = AgentTextWriteMode::OverwriteCurrent;
  for (int i = 0; i < 4; ++i) server_.Enqueue(Reply("Rewritten."));
  int refused = 0;
  beforeClosure_ = [&] {
    // Outside the batch the gate is open, and these edits would succeed and spoil the test.
    if (!doc_.doc.AgentBatchOpen()) return;
    // Each refusal adds one, so a closure adds at most two. The note and the Undo are tried
    // separately because both must be refused.
    refused += !doc_.doc.SetBlockNote(doc_.Id(3), u"typed by the user");
    refused += !doc_.doc.Undo();
  };
  ASSERT_TRUE(Run());
  // With at most two refusals for each closure, more than 8 takes at least five closures with the
  // batch open.
  EXPECT_GT(refused, 8);
  EXPECT_EQ(doc_.Block(3).note, u"");
  EXPECT_EQ(doc_.host.statuses.back(), u"Editing is paused while the recipe runs");
  EXPECT_EQ(LiveTexts(doc_.doc.book), std::vector<std::u16string>(4, u"Rewritten."));
  // Afterwards the user edits again.
  EXPECT_TRUE(doc_.doc.SetBlockNote(doc_.Id(3), u"typed by the user"));
}

TEST_F(AgentRunnerTest, AWindowThatGoesAwayFailsTheRun) {
  recipe_.steps = {StepOf(AgentStepType::Collapse)};
  // Answers false without calling the closure, as when the UI thread is gone. The step then fails
  // with an error that names what could not be done.
  context_.runOnUi = [](const std::function<void()>&) { return false; };
  EXPECT_FALSE(Run());
  EXPECT_EQ(monitor_.state.state, AgentRunState::Failed);
  EXPECT_EQ(ErrorLines(), std::vector<std::u16string>{u"Could not execute Collapse on the UI thread."});

  // A loop fails at its first closure.
  log_.clear();
  recipe_.steps = {StepOf(AgentStepType::AiLoopText)};
  EXPECT_FALSE(Run());
  EXPECT_EQ(ErrorLines(), std::vector<std::u16string>{u"Could not collect text blocks on the UI thread."});
}

TEST_F(AgentRunnerTest, EmptyRecipeDisabledStepsAndNotes) {
  // The recipe has no steps yet. Such a run succeeds and reports exactly twice, Running and then
  // Completed.
  EXPECT_TRUE(Run());
  ASSERT_EQ(progress_.size(), 2u);
  EXPECT_EQ(progress_[0].state, AgentRunState::Running);
  EXPECT_EQ(progress_[1].state, AgentRunState::Completed);

  log_.clear();
  recipe_.steps = {StepOf(AgentStepType::AiLoopText), StepOf(AgentStepType::Note),
                   StepOf(AgentStepType::SetActiveVariation)};
  recipe_.steps[0].aiLoopText.enabled = false;
  recipe_.steps[2].setActiveVariation.enabled = false;
  // Disabled steps are logged and passed over without failing the run, while the Note between them
  // logs nothing. No reply is queued, so the loop must not send a request.
  EXPECT_TRUE(Run());
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(log_, (std::vector<std::pair<AgentLogLevel, std::u16string>>{
                      {AgentLogLevel::Info, u"Skipped disabled step: AI Loop (Text)."},
                      {AgentLogLevel::Info, u"Skipped disabled step: Set Active Variation."}}));
}

TEST_F(AgentRunnerTest, BlankBlocksAreSkippedWithoutARequest) {
  // Spaces, tabs and line ends alone count as empty. The step still finishes normally, and as
  // nothing is written there is no undo step.
  docsupport::TestDoc blank({u"  ", u"\r\n\t"});
  context_.document = &blank.doc;
  recipe_.steps = {StepOf(AgentStepType::AiLoopText)};
  ASSERT_TRUE(Run());
  EXPECT_TRUE(server_.Requests().empty());
  const auto id = [&](size_t i) { return platform::Utf8ToUtf16(std::to_string(blank.Id(i))); };
  EXPECT_EQ(log_, (std::vector<std::pair<AgentLogLevel, std::u16string>>{
                      {AgentLogLevel::Info, u"Skipped empty text block " + id(0) + u"."},
                      {AgentLogLevel::Info, u"Skipped empty text block " + id(1) + u"."},
                      {AgentLogLevel::Info, u"Finished step: AI Loop (Text)."}}));
  EXPECT_TRUE(blank.doc.UndoSteps().empty());
}

TEST_F(AgentRunnerTest, SummaryLoopFillsOnlyEmptySummaries) {
  docsupport::TestDoc book({u"Draft one.", u"", u"Draft two.", u"", u""});
  // The book becomes draft, summary, draft, summary, summary. The last summary has no text between
  // it and the one before, so it has no source.
  for (size_t i : {1u, 3u, 4u}) book.Block(i).kind = kBlockSummary;
  book.Block(3).versions[0].SetText(u"Kept.");
  context_.document = &book.doc;
  recipe_.steps = {StepOf(AgentStepType::AiLoopSummarize)};
  recipe_.steps[0].aiLoopSummarize.writeMode = AgentSummaryWriteMode::FillIfEmptyOnly;
  server_.Enqueue(Reply("Sum one."));
  // This reply is requested for block 3 and then dropped: the existing text is protected when the
  // reply would be written, not before the request. Hence two requests but just one new summary.
  server_.Enqueue(Reply("Sum two."));
  ASSERT_TRUE(Run());
  EXPECT_EQ(LiveTexts(book.doc.book),
            (std::vector<std::u16string>{u"Draft one.", u"Sum one.", u"Draft two.", u"Kept.", u""}));
  const auto id = [&](size_t i) { return platform::Utf8ToUtf16(std::to_string(book.Id(i))); };
  EXPECT_EQ(log_, (std::vector<std::pair<AgentLogLevel, std::u16string>>{
                      {AgentLogLevel::Info, u"Skipped summary overwrite for block " + id(3) +
                                                u" because it already has text."},
                      {AgentLogLevel::Info, u"Skipped summary block " + id(4) +
                                                u" because the summary source is empty."},
                      {AgentLogLevel::Info, u"Finished step: AI Loop (Summarize)."}}));
  ASSERT_EQ(server_.Requests().size(), 2u);
  // A summary's source starts after the previous summary block, so the second request carries the
  // second draft without the first.
  EXPECT_NE(server_.Requests()[1].body.find("Draft two."), std::string::npos);
  EXPECT_EQ(server_.Requests()[1].body.find("Draft one."), std::string::npos);
}

TEST_F(AgentRunnerTest, TextLoopCollectsByVersionsAndLabels) {
  doc_.doc.AddVersion(doc_.Id(1), u"Two again.");
  doc_.Block(2).structure = kStructureChapter;
  doc_.Block(3).note = u"a note";
  AiLoopTextSettings settings;
  EXPECT_EQ(CollectTextLoopBlocks(doc_.doc, settings).size(), 4u);
  settings.includeBlocksWithLabels = false;
  // Both the chapter mark on block 2 and the note on block 3 count as labels, so both drop out.
  EXPECT_EQ(CollectTextLoopBlocks(doc_.doc, settings), (std::vector<uint32_t>{doc_.Id(0), doc_.Id(1)}));
  settings.includeBlocksWithLabels = true;
  settings.minVersions = 2;
  EXPECT_EQ(CollectTextLoopBlocks(doc_.doc, settings), std::vector<uint32_t>{doc_.Id(1)});
  // A minimum of 0 excludes none of these blocks, which leaves the maximum of 1 to drop block 1
  // with its two versions.
  settings.minVersions = 0;
  settings.maxVersions = 1;
  EXPECT_EQ(CollectTextLoopBlocks(doc_.doc, settings), (std::vector<uint32_t>{doc_.Id(0), doc_.Id(2), doc_.Id(3)}));
}

// Where a recipe's Save Incremental may write its named copy.
class SaveIncrementalConfinement : public AgentRunnerTest {
 protected:
  void SetUp() override {
    // The base part must run first, since it fills the context that this one extends.
    AgentRunnerTest::SetUp();
    root_ = testing_support::MakeTempFolder("qf-agent-saves");
    fs::remove_all(root_);
    fs::create_directories(root_ / "book");
    lifecycle_ = std::make_unique<agenttest::SilentLifecycleHost>(root_ / "Quillfern.ini");
    doc_.doc.SetLifecycleHost(lifecycle_.get());
    doc_.doc.SetPathName(root_ / "book" / "Novel.qfk");
    // The folder itself is not created here: an allowed save has to make it, and a refused one
    // must leave it absent.
    context_.savesFolder = root_ / "Saves";
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
  std::unique_ptr<agenttest::SilentLifecycleHost> lifecycle_;
};

TEST_F(SaveIncrementalConfinement, OnlyABareNameInsideTheSavesFolder) {
  // Leading dots are fine in "..copy.qfk", as it is still one plain name. Backslash and drive
  // forms are refused although a POSIX file system takes them as ordinary characters. The last
  // name is built with its length, 3, because otherwise the string would end at the embedded null.
  const struct {
    std::u16string name;
    bool allowed;
  } cases[] = {
      {u"copy.qfk", true},          {u"..copy.qfk", true},       {u"Kopie \u00e9.qfk", true},
      {u"../copy.qfk", false},      {u"..", false},              {u".", false},
      {u"/tmp/copy.qfk", false},    {u"sub/copy.qfk", false},    {u"sub\\copy.qfk", false},
      {u"C:copy.qfk", false},       {u"..\\copy.qfk", false},  {std::u16string(u"a\0b", 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.name));
    log_.clear();
    // Removed before each case, so that what exists afterwards was made by this case alone.
    fs::remove_all(root_ / "Saves");
    AgentRecipeStep save = StepOf(AgentStepType::SaveIncremental);
    save.saveIncremental.filename = c.name;
    recipe_.steps = {save};
    EXPECT_EQ(Run(), c.allowed);
    if (c.allowed) {
      EXPECT_TRUE(fs::exists(root_ / "Saves" / platform::Utf16ToUtf8(c.name)));
      EXPECT_EQ(log_.back().second, u"Saved incremental document: " + c.name);
    } else {
      EXPECT_EQ(ErrorLines(), std::vector<std::u16string>{u"Save Incremental needs a plain file name inside the "
                                                          u"Saves folder, not \"" + c.name + u"\"."});
      EXPECT_FALSE(fs::exists(root_ / "Saves"));
      // This is where "../copy.qfk" would land if it were resolved from the Saves folder.
      EXPECT_FALSE(fs::exists(root_ / "copy.qfk"));
      EXPECT_FALSE(fs::exists(fs::path("/tmp/copy.qfk")));
    }
    // Writing a copy must not move the document to the copy's path.
    EXPECT_EQ(doc_.doc.pathName, root_ / "book" / "Novel.qfk");
  }
  // Without a name the copies are numbered beside the document.
  recipe_.steps = {StepOf(AgentStepType::SaveIncremental), StepOf(AgentStepType::SaveIncremental)};
  ASSERT_TRUE(Run());
  EXPECT_TRUE(fs::exists(root_ / "book" / "Novel_step_1.qfk"));
  EXPECT_TRUE(fs::exists(root_ / "book" / "Novel_step_2.qfk"));
  EXPECT_FALSE(doc_.doc.IsModified());
}

// The base fixture gives the document no path, so an unnamed copy has no folder to go to and no
// name to build on.
TEST_F(AgentRunnerTest, SaveIncrementalNeedsASavedDocument) {
  recipe_.steps = {StepOf(AgentStepType::SaveIncremental)};
  EXPECT_FALSE(Run());
  EXPECT_EQ(ErrorLines(),
            std::vector<std::u16string>{u"Save Incremental requires the document to have an existing file path."});
}

}  // namespace
}  // namespace agents
