// The script run as the pane holds it: output and done reported on the UI
// thread, the run's undo step and the automation count, Cancel of an endless
// loop, and shutting down while the worker waits for the UI thread.
#include "script/host/ScriptRunSession.h"

#include <gtest/gtest.h>

#include "script/ScriptParser.h"
#include "tests/agents/AgentTestSupport.h"

namespace {

using docsupport::TestDoc;

struct Recorder {
  std::vector<std::u16string> output;
  std::optional<std::pair<bool, int32_t>> done;
  script::host::ScriptRunDisplay Display() {
    script::host::ScriptRunDisplay display;
    display.output = [this](const std::u16string& text) { output.push_back(text); };
    display.done = [this](bool ok, int32_t line) { done = std::make_pair(ok, line); };
    return display;
  }
};

TEST(ScriptRunSession, RunsReportsAndLeavesOneStep) {
  TestDoc t({u"one", u"two"});
  agenttest::FakeUiThread ui;
  ui.queueWaits = true;
  Recorder rec;
  script::host::ScriptRunSession session(ui.Links(), rec.Display());
  const int before = agents::ActiveAutomationRuns().load();
  ASSERT_TRUE(session.Start(&t.doc, script::ParseScript(u"print \"a\"\nfor b in document\n  b.note = \"n\"\nnext\nprint \"b\""),
                            {}));
  EXPECT_TRUE(session.Running());
  EXPECT_TRUE(t.doc.ScriptBatchOpen());
  EXPECT_EQ(agents::ActiveAutomationRuns().load(), before + 1);
  EXPECT_FALSE(t.doc.SetBlockNote(t.Id(0), u"user"));  // the user waits for the run
  ASSERT_TRUE(ui.PumpUntil([&] { return rec.done.has_value(); })) << "the script's run never reported its end";
  EXPECT_EQ(rec.output, (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(*rec.done, std::make_pair(true, 0));
  EXPECT_FALSE(session.Running());
  EXPECT_FALSE(t.doc.ScriptBatchOpen());
  EXPECT_EQ(agents::ActiveAutomationRuns().load(), before);
  EXPECT_EQ(t.Block(1).note, u"n");
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);

  // A failing run reports its line; Start refuses while running and without a document.
  ASSERT_TRUE(session.Start(&t.doc, script::ParseScript(u"let x = 1\n\nlet y = nothing(x)"), {}));
  EXPECT_FALSE(session.Start(&t.doc, script::ParseScript(u"print 1"), {}));
  ASSERT_TRUE(ui.PumpUntil([&] { return !session.Running(); })) << "the failing script's run never ended";
  EXPECT_EQ(*rec.done, std::make_pair(false, 3));
  EXPECT_FALSE(session.Start(nullptr, script::ParseScript(u"print 1"), {}));
}

TEST(ScriptRunSession, CancelStopsAnEndlessLoopOnce) {
  TestDoc t({u"one"});
  agenttest::FakeUiThread ui;
  Recorder rec;
  script::host::ScriptRunSession session(ui.Links(), rec.Display());
  ASSERT_TRUE(session.Start(&t.doc,
                            script::ParseScript(u"print \"looping\"\nlet n = 0\nwhile true\n  n = n + 1\nwend"), {}));
  ASSERT_TRUE(ui.PumpUntil([&] { return !rec.output.empty(); })) << "the script never started";
  EXPECT_TRUE(session.Cancel());
  EXPECT_FALSE(session.Cancel());  // only the first press counts
  // The loop ends at its next statement, saying so.
  ASSERT_TRUE(ui.PumpUntil([&] { return rec.done.has_value(); })) << "Cancel never ended the loop";
  EXPECT_EQ(rec.output, (std::vector<std::u16string>{u"looping", u"Script cancelled."}));
  EXPECT_FALSE(rec.done->first);
  EXPECT_FALSE(t.doc.ScriptBatchOpen());
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);  // the run's step, though it changed nothing
}

TEST(ScriptRunSession, ShutdownWhileTheWorkerWaitsForTheUiThreadNeverHangs) {
  TestDoc t({u"one"});
  agenttest::FakeUiThread ui;
  ui.queueWaits = true;
  Recorder rec;
  const int before = agents::ActiveAutomationRuns().load();
  {
    script::host::ScriptRunSession session(ui.Links(), rec.Display());
    ASSERT_TRUE(session.Start(&t.doc, script::ParseScript(u"while true\n  document.blocks[0].note = \"x\"\nwend"), {}));
    ASSERT_TRUE(ui.WaitForWaiter());
    session.Shutdown();
    EXPECT_FALSE(session.Running());
  }
  EXPECT_FALSE(rec.done.has_value());
  EXPECT_FALSE(t.doc.ScriptBatchOpen());
  EXPECT_EQ(agents::ActiveAutomationRuns().load(), before);
  EXPECT_TRUE(t.doc.SetBlockNote(t.Id(0), u"user again"));
}

}  // namespace
