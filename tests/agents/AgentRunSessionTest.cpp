// Runs as the agent pane starts them, driven headless: the worker posts its
// reports to a stand-in UI thread that the test drains, and runOnUi calls
// each closure directly (or, for shut-down, waits in that thread's queue).
#include "agents/AgentRunSession.h"

#include <gtest/gtest.h>

#include "tests/agents/AgentTestSupport.h"

namespace agents {
namespace {

using namespace std::chrono_literals;
using agenttest::Reply;
using testing_http::ScriptedReply;
using Lines = std::vector<std::u16string>;

class AgentRunSessionTest : public ::testing::Test {
 protected:
  AgentRunSessionTest() {
    display_.clearLog = [this] { log_.clear(); };
    display_.appendLogLine = [this](const std::u16string& line) { log_.push_back(line); };
    display_.highlightStep = [this](uint64_t step) { highlighted_.push_back(step); };
    display_.runningChanged = [this](bool running) { runningChanges_.push_back(running); };
    display_.agentStatus = [this](int code, const std::u16string& text) { statuses_.emplace_back(code, text); };
    display_.showError = [this](const std::u16string& message) { errors_.push_back(message); };
    doc_.doc.chunking.orphanMaxLength = 0;
  }

  AgentRunJob Job(const std::u16string& recipeId) const {
    AgentRecipeCollection builtIns;
    MakeBuiltInRecipes(builtIns);
    AgentRunJob job;
    job.recipe = *builtIns.FindRecipe(recipeId);
    job.promptFlow.SetDefaults();
    job.baseUrl = server_.BaseUrl();
    job.model = u"test-model";
    job.includeModel = true;
    job.timeouts.whole.receive = 5s;
    return job;
  }

  AgentRunSession& Session() {
    if (!session_) session_ = std::make_unique<AgentRunSession>(ui_.Links(), display_);
    return *session_;
  }

  bool RunToEnd() { return ui_.PumpUntil([this] { return !session_->Running(); }); }

  Lines WithoutClientLines() const {
    Lines lines;
    for (const auto& line : log_) {
      if (!agenttest::IsClientLine(line)) lines.push_back(line);
    }
    return lines;
  }

  testing_http::LoopbackServer server_;
  docsupport::TestDoc doc_{{u"Gone.", u"Gone too.", u"First draft.", u"Second draft."}};
  agenttest::FakeUiThread ui_;
  AgentRunDisplay display_;
  std::unique_ptr<AgentRunSession> session_;
  Lines log_;
  std::vector<uint64_t> highlighted_;
  std::vector<bool> runningChanges_;
  std::vector<std::pair<int, std::u16string>> statuses_;
  Lines errors_;
};

TEST_F(AgentRunSessionTest, TheLogOfRewriteThenSplit) {
  // Two text blocks with the ids 3 and 4.
  doc_.doc.book.blocks.erase(doc_.doc.book.blocks.begin(), doc_.doc.book.blocks.begin() + 2);
  ASSERT_EQ(doc_.Id(0), 3u);
  server_.Enqueue(Reply("Better first.\n\nAnd a second paragraph."));
  server_.Enqueue(Reply("Better second."));
  doc_.view.hints.clear();

  ASSERT_TRUE(Session().Start(&doc_.doc, Job(u"rewrite_then_split")));
  EXPECT_FALSE(Session().Start(&doc_.doc, Job(u"rewrite_then_split")));  // one run at a time
  EXPECT_EQ(ActiveAutomationRuns().load(), 1);
  ASSERT_TRUE(RunToEnd()) << "the run never ended";

  EXPECT_EQ(WithoutClientLines(), (Lines{
                                      u"Running recipe: Rewrite Then Split",
                                      u"Step 1: AI Loop (Text)",
                                      u"Step 1: AI Loop (Text)",
                                      u"Step 1: block 1/2 (id 3)",
                                      u"Step 1: block 2/2 (id 4)",
                                      u"[info] Finished step: AI Loop (Text).",
                                      u"Step 2: Collapse",
                                      u"[info] Finished step: Collapse.",
                                      u"Step 3: Split Paragraphs",
                                      u"[info] Finished step: Split Paragraphs.",
                                      u"Recipe completed.",
                                  }));
  // The client's lines of each request come after its block's line.
  const auto at = [&](const std::u16string& line) { return std::find(log_.begin(), log_.end(), line) - log_.begin(); };
  EXPECT_TRUE(agenttest::IsClientLine(log_[at(u"Step 1: block 1/2 (id 3)") + 1]));
  EXPECT_TRUE(agenttest::IsClientLine(log_[at(u"Step 1: block 2/2 (id 4)") + 1]));
  EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](const auto& line) { return line.starts_with(u"[info] HTTP status: 200"); }), 2);

  EXPECT_EQ(docsupport::LiveTexts(doc_.doc.book),
            (Lines{u"Better first.", u"And a second paragraph.", u"Better second."}));
  EXPECT_EQ(doc_.doc.UndoSteps().size(), 3u);  // the loop, the Collapse and the Split
  EXPECT_EQ(runningChanges_, (std::vector<bool>{true, false}));
  EXPECT_EQ(highlighted_.back(), 2u);
  EXPECT_EQ(statuses_.front(), std::pair(1, std::u16string(u"Agent running")));
  EXPECT_NE(std::find(statuses_.begin(), statuses_.end(), std::pair(1, std::u16string(u"Agent running: block 2 of 2"))),
            statuses_.end());
  EXPECT_NE(std::find(statuses_.begin(), statuses_.end(), std::pair(1, std::u16string(u"Agent running: step 2, Collapse"))),
            statuses_.end());
  EXPECT_EQ(statuses_.back(), std::pair(0, std::u16string()));
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(doc_.view.hints.back(), docsupport::Hint(HintRebuildAll, 0));
  EXPECT_EQ(ActiveAutomationRuns().load(), 0);
}

TEST_F(AgentRunSessionTest, FailureShowsTheErrorCancelDoesNot) {
  server_.Enqueue(ScriptedReply::Whole(500, R"({"error":{"message":"down"}})"));
  ASSERT_TRUE(Session().Start(&doc_.doc, Job(u"rewrite_pass")));
  ASSERT_TRUE(RunToEnd()) << "the run never ended";
  EXPECT_EQ(log_.back(), u"Recipe failed.");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].starts_with(u"AI loop (text) failed on block 1: ")) << platform::Utf16ToUtf8(errors_[0]);
  // The error line, then the last progress report repeats the block.
  EXPECT_EQ(Lines(log_.end() - 3, log_.end()),
            (Lines{u"[error] " + errors_[0], u"Step 1: block 1/4 (id 1)", u"Recipe failed."}));

  // A run cancelled in the middle of a request that no timeout of the
  // client ends: it ends cancelled, having written nothing.
  errors_.clear();
  server_.Enqueue(ScriptedReply().Stall());
  AgentRunJob stalled = Job(u"rewrite_pass");
  stalled.timeouts.whole.receive = 10min;
  ASSERT_TRUE(Session().Start(&doc_.doc, std::move(stalled)));
  ASSERT_TRUE(ui_.PumpUntil([this] { return server_.Requests().size() == 2; })) << "the run never sent its request";
  Session().Cancel();
  ASSERT_TRUE(RunToEnd()) << "Cancel never ended the run";
  EXPECT_EQ(log_.back(), u"Recipe cancelled.");
  EXPECT_TRUE(errors_.empty());
  EXPECT_FALSE(doc_.doc.AgentBatchOpen());
  EXPECT_TRUE(doc_.doc.UndoSteps().empty());  // nothing was written
}

TEST_F(AgentRunSessionTest, NoDocumentNoRun) {
  EXPECT_FALSE(Session().Start(nullptr, Job(u"cleanup_draft")));
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(runningChanges_.empty());
}

// A worker that cannot start leaves the session idle, ready for another run.
TEST_F(AgentRunSessionTest, AWorkerThatCannotStartReturnsToIdle) {
  AgentRunLinks links = ui_.Links();
  links.startThread = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  AgentRunSession session(links, display_);
  EXPECT_FALSE(session.Start(&doc_.doc, Job(u"cleanup_draft")));
  EXPECT_FALSE(session.Running());
  EXPECT_EQ(ActiveAutomationRuns().load(), 0);
  EXPECT_EQ(runningChanges_, (std::vector<bool>{true, false}));
  EXPECT_EQ(statuses_.back(), std::pair(0, std::u16string()));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].starts_with(u"Could not start the recipe run: "));
  EXPECT_EQ(log_.back(), u"[error] " + errors_[0]);
  EXPECT_FALSE(doc_.doc.AgentBatchOpen());
}

// Closing the pane while the worker waits for the UI thread: the wait answers
// false, the worker is joined, the run's batch is closed, nothing is shown.
TEST_F(AgentRunSessionTest, ShuttingDownWhileTheWorkerWaitsDoesNotHang) {
  ui_.queueWaits = true;
  server_.Enqueue(Reply("Rewritten."));
  ASSERT_TRUE(Session().Start(&doc_.doc, Job(u"rewrite_then_split")));
  // Let the run open its batch and write the first block, then stop pumping.
  ASSERT_TRUE(ui_.PumpUntil([this] { return server_.Requests().size() == 1; })) << "the run never sent its request";
  ASSERT_TRUE(ui_.PumpUntil([this] { return doc_.Block(0).versions.size() == 2; }))
      << "the run never wrote the first block";
  ASSERT_TRUE(ui_.WaitForWaiter());
  EXPECT_TRUE(doc_.doc.AgentBatchOpen());
  errors_.clear();
  session_.reset();
  EXPECT_FALSE(doc_.doc.AgentBatchOpen());
  EXPECT_EQ(doc_.doc.UndoSteps().size(), 1u);  // what the run wrote, as one step
  EXPECT_EQ(ActiveAutomationRuns().load(), 0);
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(doc_.doc.SetBlockNote(doc_.Id(0), u"the user edits again"));
}

}  // namespace
}  // namespace agents
