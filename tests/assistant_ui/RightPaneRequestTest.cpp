// The right pane's rewrite and summary requests in a window against a real
// HTTP server on loopback: a reply streams into the result editor chunk by
// chunk and becomes a version in one undo step, a summary asks before it
// writes back, a cancel leaves the book alone while the window stays alive,
// and a second Run while one runs does nothing.
#include <gtest/gtest.h>
#include <wx/timer.h>

#include <system_error>

#include <nlohmann/json.hpp>

#include "tests/assistant_ui/RightPaneFixture.h"
#include "platform/TextConvert.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/QuoteWriteCases.h"
#include "tests/support/WindowPictures.h"
#include "platform/ui/MessageBox.h"
#include "ui/StatusPanelWnd.h"
#include "ui/ThemeComboBox.h"
#include "tests/support/DialogGuards.h"

namespace assistant::ui {
namespace {

using namespace std::chrono_literals;
using testing_http::Gate;
using testing_http::LoopbackServer;
using testing_http::ScriptedReply;

constexpr char16_t kKey[] = u"sk-pane-SECRET-5e1d";

std::string Event(const std::string& delta) {
  return "data: {\"choices\":[{\"delta\":{\"content\":\"" + delta + "\"}}],\"model\":\"served-7\"}\n\n";
}

// A stream that sends `first`, waits until `gate` opens, sends `second` and ends.
ScriptedReply HeldStream(const std::string& first, const std::shared_ptr<Gate>& gate, const std::string& second) {
  ScriptedReply reply;
  reply.Head(200, "text/event-stream", true).Chunk(Event(first)).WaitFor(gate, 1).Chunk(Event(second));
  reply.Chunk("data: [DONE]\n\n").EndChunks();
  return reply;
}

// Records the version animation the block view would run.
struct AnimationProbe : document::IVersionAnimation {
  std::vector<uint32_t> armed;
  int commits = 0;
  void Arm(uint32_t blockId) override { armed.push_back(blockId); }
  void Commit() override { ++commits; }
};

class RightPaneRequestTest : public RightPaneTest {
 protected:
  void SetUp() override {
    RightPaneTest::SetUp();
    frame->SetSize(wxSize(900, 980));
    pane->SetApplicationPrompts(llm::PromptFlowSettings{});
    pane->RefreshFromDocument(true);
    pane->serverProvider = [this] { return RewriteServer{server.BaseUrl(), kKey, u"m-1", true}; };
    // A reply held at a gate waits on the test, which a busy machine can slow.
    pane->requestTimeouts.streamed.receive = testsupport::kWaitBound;
    pane->requestTimeouts.whole.receive = testsupport::kWaitBound;
    pane->onRequestStateChanged = [this] { ++stateChanges; };
    document::SetVersionAnimation(&animation);
    boxes_.emplace([this](const platform::ui::MessageBoxRequest& request) {
      questions.push_back(request.text);
      return answer;
    });
  }
  void TearDown() override {
    boxes_.reset();
    document::SetVersionAnimation(nullptr);
    pane->CancelRequest();
    RightPaneTest::TearDown();
    testsupport::WaitUntil("the request's worker ends", [] { return ActiveRewriteWorkers() == 0; });
  }

  std::u16string ResultText() { return ::ui::GetEditorText(pane->ResultEditor()); }
  std::u16string StatusText() { return pane->StatusPanel()->Text(); }
  bool WaitIdle() { return testsupport::WaitUntil("the request ends", [this] { return !pane->IsBusy(); }); }
  // Waits until the result editor shows `text`.
  bool WaitResult(std::u16string_view text) {
    return testsupport::WaitUntil("the result editor shows \"" + platform::Utf16ToUtf8(text) + "\"",
                                  [this, text] { return ResultText() == text; });
  }
  void Run() { PressStripButton(pane->Strip(kActionStrip), kButtonRun); }

  LoopbackServer server;
  AnimationProbe animation;
  int stateChanges = 0;
  std::vector<std::u16string> questions;
  std::optional<testing_support::MessageBoxGuard> boxes_;
  platform::ui::MessageAnswer answer = platform::ui::MessageAnswer::kYes;
};

TEST_F(RightPaneRequestTest, ARewriteStreamsChunkByChunkAndBecomesAVersionInOneStep) {
  auto gate = std::make_shared<Gate>();
  server.Enqueue(HeldStream("\\n\\n\\\"Stand aside,\\\" he ", gate, "said; it\u2019s late."));
  int layoutChanges = 0;
  pane->onLayoutModeChanged = [&] { ++layoutChanges; };
  ASSERT_EQ(pane->PaneMode(), kWriteLayout);

  pane->OnActionStrip(kButtonRun);  // from the write layout: the pane turns to the rewrite layout first
  EXPECT_EQ(pane->PaneMode(), kRewriteLayout);
  EXPECT_EQ(layoutChanges, 1);
  EXPECT_TRUE(pane->IsBusy());
  EXPECT_FALSE(pane->Strip(kActionStrip)->renderer.Find(kButtonRun)->spec.visible);
  EXPECT_TRUE(pane->Strip(kActionStrip)->renderer.Find(kButtonBusy)->spec.visible);
  EXPECT_EQ(pane->BusyBlock(), firstId);

  // The first chunk is on screen before the second is sent.
  ASSERT_TRUE(testsupport::WaitUntil("the first chunk reaches the result editor",
                                     [this] { return !ResultText().empty(); }));
  EXPECT_EQ(ResultText(), u"\"Stand aside,\" he ");
  EXPECT_EQ(StatusText(), u"Receiving model output...");
  EXPECT_EQ(pane->ResultEditor()->editor->GetCurrentPos(), pane->ResultEditor()->editor->GetLength());
  testsupport::WriteWindowPicture(*frame, std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / "right-pane-rewrite-streaming.png");
  gate->Open();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ResultText(), u"\"Stand aside,\" he said; it\u2019s late.");
  EXPECT_EQ(StatusText(), u"Completed.");
  EXPECT_FALSE(pane->StatusPanel()->IsError());
  EXPECT_EQ(pane->ModelLabelText(), u"served-7");
  EXPECT_EQ(First().versions.size(), 1u);  // nothing is written until asked
  testsupport::WriteWindowPicture(*frame, std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / "right-pane-rewrite-result.png");

  // What was sent: the prompt with the prose editor's text, streamed, the
  // book keeping the prompt it was run with.
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].body.find("The live words."), std::string::npos);
  EXPECT_NE(requests[0].body.find("\"stream\":true"), std::string::npos);
  EXPECT_EQ(doc.book.rewritePrompt, ::ui::GetEditorText(pane->PromptEditor()));

  // Copy to New Version: one undo step, animated, quote marks curled and the
  // correct curly apostrophe kept.
  const size_t steps = doc.UndoSteps().size();
  PressStripButton(pane->Strip(kResultStrip), kButtonCopyToNew);
  ASSERT_EQ(First().versions.size(), 2u);
  EXPECT_EQ(First().versions[1].text.str(), u"\u201CStand aside,\u201D he said; it\u2019s late.");
  EXPECT_EQ(doc.UndoSteps().size(), steps + 1);
  EXPECT_TRUE(animation.armed.empty());  // Sync is off: the live text does not change

  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(First().versions.size(), 1u);

  // Copy to Current Version writes the edit version, also one step.
  animation.armed.clear();
  animation.commits = 0;
  PressStripButton(pane->Strip(kResultStrip), kButtonCopyToCurrent);
  EXPECT_EQ(First().versions[0].text.str(), u"\u201CStand aside,\u201D he said; it\u2019s late.");
  EXPECT_EQ(animation.armed, (std::vector<uint32_t>{firstId}));
  EXPECT_EQ(animation.commits, 1);
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(First().versions[0].text.str(), u"The live words.");
}

TEST_F(RightPaneRequestTest, ASummaryAsksBeforeItWritesBackIntoTheAgreedVersion) {
  BookBlock summary = doc.NewTextBlock(u"Old summary.", {});
  summary.kind = kBlockSummary;
  const uint32_t summaryId = summary.id;
  doc.book.blocks.push_back(std::move(summary));
  doc.SelectBlock(summaryId);
  pane->SetPaneMode(kRewriteLayout);
  EXPECT_TRUE(pane->Strip(kAgentStrip)->IsShown());
  EXPECT_FALSE(pane->PresetList()->IsShown());

  // Dismissed (Escape or the close button): neither Yes nor No, so nothing
  // is sent and the summary stays.
  answer = platform::ui::MessageAnswer::kCancel;
  Run();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_FALSE(pane->IsBusy());
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(doc.book.FindBlock(summaryId)->versions[0].text.str(), u"Old summary.");
  questions.clear();

  // No: the reply only fills the result editor.
  server.Enqueue(ScriptedReply::Stream(200, {Event("New summary."), "data: [DONE]\n\n"}));
  answer = platform::ui::MessageAnswer::kNo;
  Run();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].substr(0, 40), u"This summary paragraph already has text.");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ResultText(), u"New summary.");
  EXPECT_EQ(doc.book.FindBlock(summaryId)->versions[0].text.str(), u"Old summary.");
  EXPECT_NE(server.Requests().back().body.find("Another block."), std::string::npos);  // the draft it covers

  // Yes, then another version becomes the edit version while the reply
  // streams: the reply still goes to the version agreed to.
  auto gate = std::make_shared<Gate>();
  server.Enqueue(HeldStream("Agreed ", gate, "text."));
  answer = platform::ui::MessageAnswer::kYes;
  const uint32_t agreedVersion = doc.book.FindBlock(summaryId)->versions[0].id;
  Run();
  ASSERT_TRUE(WaitResult(u"Agreed "));
  doc.AddVersion(summaryId, u"A second summary.");
  gate->Open();
  ASSERT_TRUE(WaitIdle());
  const BookBlock& block = *doc.book.FindBlock(summaryId);
  EXPECT_EQ(block.versions[0].id, agreedVersion);
  EXPECT_EQ(block.versions[0].text.str(), u"Agreed text.");
  EXPECT_EQ(block.versions[1].text.str(), u"A second summary.");
  ASSERT_TRUE(doc.Undo());  // the write-back is one step of its own
  EXPECT_EQ(doc.book.FindBlock(summaryId)->versions[0].text.str(), u"Old summary.");

  // An empty summary is written without a question; a summary with no draft
  // before it sends nothing.
  doc.book.blocks.push_back(doc.NewTextBlock(u"More draft.", {}));
  BookBlock empty = doc.NewTextBlock(u"", {});
  empty.kind = kBlockSummary;
  const uint32_t emptyId = empty.id;
  doc.book.blocks.push_back(std::move(empty));
  doc.SelectBlock(emptyId);
  server.Enqueue(ScriptedReply::Stream(200, {Event("Fresh."), "data: [DONE]\n\n"}));
  questions.clear();
  Run();
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(doc.book.FindBlock(emptyId)->versions[0].text.str(), u"Fresh.");

  BookBlock second = doc.NewTextBlock(u"", {});
  second.kind = kBlockSummary;
  const uint32_t secondId = second.id;
  doc.book.blocks.push_back(std::move(second));
  doc.SelectBlock(secondId);
  const size_t sent = server.Requests().size();
  Run();
  EXPECT_FALSE(pane->IsBusy());
  EXPECT_EQ(StatusText(), u"Nothing to summarize - no draft text between this summary and the previous one.");
  EXPECT_TRUE(pane->StatusPanel()->IsError());
  EXPECT_EQ(server.Requests().size(), sent);
}

// A streamed reply of one event holding `text`.
ScriptedReply StreamOf(std::u16string_view text) {
  const nlohmann::json event = {{"choices", {{{"delta", {{"content", platform::Utf16ToUtf8(text)}}}}}}};
  return ScriptedReply::Stream(200, {"data: " + event.dump() + "\n\n", "data: [DONE]\n\n"});
}

// Copy to New Version, Copy to Current Version and a summary's write-back
// put a reply into the book by the book's quote rule: a correct curly mark
// (’ello) stays, straight elisions become ’.
TEST_F(RightPaneRequestTest, RepliesEnterTheBookByItsQuoteRule) {
  doc.book.quoteStyle = language::kQuoteStyleUs;
  doc.book.apostropheWords = testing_support::kQuoteWriteApostropheWords;
  BookBlock summary = doc.NewTextBlock(u"", {});
  summary.kind = kBlockSummary;
  const uint32_t summaryId = summary.id;
  doc.book.blocks.push_back(std::move(summary));
  pane->SetPaneMode(kRewriteLayout);
  for (const auto& c : testing_support::kQuoteWriteCases) {
    SCOPED_TRACE(c.name);
    const std::string expected = platform::Utf16ToUtf8(c.expected);
    doc.SelectBlock(firstId);
    server.Enqueue(StreamOf(c.text));
    Run();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(ResultText(), c.text);
    PressStripButton(pane->Strip(kResultStrip), kButtonCopyToNew);
    EXPECT_EQ(platform::Utf16ToUtf8(First().versions.back().text.str()), expected);
    PressStripButton(pane->Strip(kResultStrip), kButtonCopyToCurrent);
    EXPECT_EQ(platform::Utf16ToUtf8(First().versions[First().editIndex].text.str()), expected);
    if (&c == &testing_support::kQuoteWriteCases[0]) {
      testsupport::WriteWindowPicture(*frame,
                                      std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / "right-pane-reply-quotes.png");
    }

    doc.SetEditVersionText(summaryId, u"");
    doc.SelectBlock(summaryId);
    server.Enqueue(StreamOf(c.text));
    Run();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(platform::Utf16ToUtf8(doc.book.FindBlock(summaryId)->versions[0].text.str()), expected);
  }
}

TEST_F(RightPaneRequestTest, CancelDuringAStallEndsAtOnceAndTheWindowKeepsPainting) {
  ScriptedReply stall;
  stall.Head(200, "text/event-stream", true).Chunk(Event("Half a")).Stall();  // silent until the client hangs up
  server.Enqueue(std::move(stall));
  BookBlock summary = doc.NewTextBlock(u"", {});
  summary.kind = kBlockSummary;
  const uint32_t summaryId = summary.id;
  doc.book.blocks.push_back(std::move(summary));
  doc.SelectBlock(summaryId);  // an empty summary: written back when done, unless cancelled
  pane->SetPaneMode(kRewriteLayout);

  // A timer repaints the pane's status line and counts the paints.
  int paints = 0;
  pane->StatusPanel()->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
    ++paints;
    event.Skip();
  });
  wxTimer repaint;
  repaint.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { pane->StatusPanel()->Refresh(); });
  repaint.Start(20);

  Run();
  ASSERT_TRUE(WaitResult(u"Half a"));
  const int paintsBefore = paints;
  // The server says nothing more, and the window goes on painting.
  EXPECT_TRUE(testsupport::WaitUntil("the status line repaints five times while the server is silent",
                                     [&] { return paints - paintsBefore >= 5; }));
  EXPECT_TRUE(pane->IsBusy());

  PressStripButton(pane->Strip(kActionStrip), kButtonBusy);
  EXPECT_FALSE(pane->IsBusy());
  EXPECT_EQ(StatusText(), u"Cancelled.");
  // The stall outlasts every wait: a worker that waited for the server
  // never ends here. How fast it stops is a benchmark's figure.
  ASSERT_TRUE(testsupport::WaitUntil("the cancelled worker ends", [] { return ActiveRewriteWorkers() == 0; }));
  repaint.Stop();
  ASSERT_TRUE(testsupport::PumpUntilIdle());  // what the worker posted last is handled
  EXPECT_EQ(doc.book.FindBlock(summaryId)->versions[0].text.str(), u"");  // a cancelled request never writes
  EXPECT_EQ(pane->BusyBlock(), 0u);
}

// The whole reply has come and waits in the queue when Cancel is pressed:
// the summary the user cancelled is not written, and nothing of it shows.
TEST_F(RightPaneRequestTest, CancelBeatsAReplyAlreadyOnItsWay) {
  ScriptedReply reply;
  reply.Head(200, "text/event-stream", true).Chunk(Event("Written anyway."));
  reply.Chunk("data: [DONE]\n\n").EndChunks();
  server.Enqueue(std::move(reply));
  BookBlock summary = doc.NewTextBlock(u"", {});
  summary.kind = kBlockSummary;
  const uint32_t summaryId = summary.id;
  doc.book.blocks.push_back(std::move(summary));
  doc.SelectBlock(summaryId);  // an empty summary: written back when done
  pane->SetPaneMode(kRewriteLayout);
  // The worker runs to its end before the window handles any of its reports.
  pane->workerStarter = [](std::function<void()> body) { body(); };
  const size_t steps = doc.UndoSteps().size();

  Run();
  ASSERT_TRUE(pane->IsBusy());
  // The busy button's click, before the queued reports are handled (a press
  // by the mouse would let them through first).
  pane->OnActionStrip(kButtonBusy);
  ASSERT_TRUE(testsupport::PumpUntilIdle());
  EXPECT_FALSE(pane->IsBusy());
  EXPECT_EQ(StatusText(), u"Cancelled.");
  EXPECT_EQ(doc.book.FindBlock(summaryId)->versions[0].text.str(), u"");
  EXPECT_EQ(doc.UndoSteps().size(), steps);
  EXPECT_EQ(ResultText(), u"");
}

TEST_F(RightPaneRequestTest, ASecondRunWaitsAndAReplyForAnotherBlockIsMarkedUnseen) {
  auto gate = std::make_shared<Gate>();
  server.Enqueue(HeldStream("First ", gate, "reply."));
  pane->SetPaneMode(kRewriteLayout);
  Run();
  ASSERT_TRUE(WaitResult(u"First "));
  pane->RunSelectedAction();  // Run does nothing while a request runs
  doc.SelectBlock(secondId);
  EXPECT_EQ(ResultText(), u"<LLM result area>");
  doc.SelectBlock(firstId);
  EXPECT_EQ(ResultText(), u"First ");  // what arrived so far, and the rest follows
  doc.SelectBlock(secondId);
  gate->Open();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(ResultText(), u"<LLM result area>");
  EXPECT_EQ(pane->UnseenResultBlocks(), (std::vector<uint32_t>{firstId}));
  const int changes = stateChanges;
  doc.SelectBlock(firstId);
  EXPECT_EQ(ResultText(), u"First reply.");
  EXPECT_TRUE(pane->UnseenResultBlocks().empty());
  EXPECT_TRUE(testsupport::WaitUntil("the pane reports its request state changed",
                                     [&] { return stateChanges > changes; }));

  // Clear forgets the reply; the user's edit of the result is kept instead.
  PressStripButton(pane->Strip(kResultStrip), kButtonClear);
  EXPECT_EQ(ResultText(), u"<LLM result area>");
  EXPECT_TRUE(pane->Session().StoredResults().empty());
}

// The result strip acts on what the result box holds: the placeholder is no
// reply, Clear waits while the shown block's reply streams in, and what the
// writer typed there is a reply like any other.
TEST_F(RightPaneRequestTest, TheResultActionsActOnWhatTheResultBoxHolds) {
  pane->SetPaneMode(kRewriteLayout);
  EXPECT_EQ(ResultText(), u"<LLM result area>");
  const size_t steps = doc.UndoSteps().size();
  for (int id : {kButtonCopyToCurrent, kButtonCopyToNew, kButtonClear}) pane->OnResultStripAction(id);
  EXPECT_EQ(doc.UndoSteps().size(), steps);
  EXPECT_EQ(First().versions.size(), 1u);

  auto gate = std::make_shared<Gate>();
  server.Enqueue(HeldStream("Half ", gate, "and whole."));
  Run();
  ASSERT_TRUE(WaitResult(u"Half "));
  pane->OnResultStripAction(kButtonClear);  // ignored while the shown block's reply streams
  EXPECT_EQ(ResultText(), u"Half ");
  gate->Open();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ResultText(), u"Half and whole.");
  PressStripButton(pane->Strip(kResultStrip), kButtonClear);
  EXPECT_EQ(ResultText(), u"<LLM result area>");

  pane->ResultEditor()->editor->SetText("My own words.");
  PressStripButton(pane->Strip(kResultStrip), kButtonCopyToNew);
  ASSERT_EQ(First().versions.size(), 2u);
  EXPECT_EQ(First().versions[1].text.str(), u"My own words.");
}

TEST_F(RightPaneRequestTest, FailuresShowTheirTextAndAFailedStartReturnsToIdle) {
  server.Enqueue(ScriptedReply::Whole(401, R"({"error":{"message":"Bad key sk-pane-SECRET-5e1d\nrotate it"}})"));
  pane->SetPaneMode(kRewriteLayout);
  Run();
  ASSERT_TRUE(WaitIdle());
  // The pane streams: the result's error is the client's own line.
  EXPECT_EQ(StatusText(), u"HTTP error 401");
  EXPECT_TRUE(pane->StatusPanel()->IsError());

  pane->workerStarter = [](std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no thread");
  };
  Run();
  EXPECT_FALSE(pane->IsBusy());
  EXPECT_EQ(pane->BusyBlock(), 0u);
  EXPECT_TRUE(pane->StatusPanel()->IsError());
  EXPECT_EQ(StatusText().substr(0, 33), u"The request could not be started:");
  pane->workerStarter = {};

  // Another document while a request runs: it ends without a trace.
  auto gate = std::make_shared<Gate>();
  server.Enqueue(HeldStream("Doomed", gate, ""));
  Run();
  ASSERT_TRUE(WaitResult(u"Doomed"));
  pane->CancelRequest();
  gate->Open();
  EXPECT_FALSE(pane->IsBusy());
  EXPECT_EQ(StatusText(), u"Cancelled.");
  ASSERT_TRUE(testsupport::WaitUntil("the cancelled worker ends", [] { return ActiveRewriteWorkers() == 0; }));
  ASSERT_TRUE(testsupport::PumpUntilIdle());  // what the worker posted last is handled
  EXPECT_TRUE(pane->Session().StoredResults().empty());
  EXPECT_EQ(First().versions[0].text.str(), u"The live words.");
}

TEST_F(RightPaneRequestTest, ShowChangesMarksTheWordsThatDiffer) {
  server.Enqueue(ScriptedReply::Stream(200, {Event("The new "), Event("words."), "data: [DONE]\n\n"}));
  pane->SetPaneMode(kRewriteLayout);
  Run();
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(ResultText(), u"The new words.");
  wxStyledTextCtrl* prose = pane->Prose()->editor;
  wxStyledTextCtrl* result = pane->ResultEditor()->editor;
  EXPECT_FALSE(pane->ShowsChanges());
  EXPECT_EQ(result->IndicatorValueAt(10, 5), 0);

  PressStripButton(pane->Strip(kResultStrip), kButtonShowChanges);
  EXPECT_TRUE(pane->ShowsChanges());
  EXPECT_EQ(settings->GetInt(u"View", u"ResultDiff", 0), 1);
  // "live" (4 to 8) in the prose, "new" (4 to 7) in the reply; "The" and "words." in neither.
  for (int at : {4, 7}) EXPECT_NE(prose->IndicatorValueAt(9, at), 0) << at;
  for (int at : {0, 9}) EXPECT_EQ(prose->IndicatorValueAt(9, at), 0) << at;
  for (int at : {4, 6}) EXPECT_NE(result->IndicatorValueAt(10, at), 0) << at;
  for (int at : {0, 8}) EXPECT_EQ(result->IndicatorValueAt(10, at), 0) << at;

  // Clear puts the placeholder back: nothing is marked.
  PressStripButton(pane->Strip(kResultStrip), kButtonClear);
  EXPECT_EQ(prose->IndicatorValueAt(9, 4), 0);
  PressStripButton(pane->Strip(kResultStrip), kButtonShowChanges);
  EXPECT_FALSE(pane->ShowsChanges());
}

TEST_F(RightPaneRequestTest, PresetsLoadTheirPromptAndTypingMakesItCustom) {
  pane->SetPromptLibrary({{u"Tighten", u"Tighten this: {current_variation}"}, {u"Warm", u"Warm it up."}});
  pane->SetPaneMode(kRewriteLayout);
  ::ui::CThemeComboBox* list = pane->PresetList();
  ASSERT_EQ(list->GetCount(), 3u);
  EXPECT_EQ(list->GetString(0), "Custom");
  list->SetSelection(2);
  wxCommandEvent chosen(wxEVT_COMBOBOX, list->GetId());
  chosen.SetEventObject(list);
  list->GetEventHandler()->ProcessEvent(chosen);
  EXPECT_EQ(::ui::GetEditorText(pane->PromptEditor()), u"Warm it up.");
  EXPECT_EQ(list->GetSelection(), 2);
  pane->PromptEditor()->editor->AppendText("!");
  EXPECT_EQ(list->GetSelection(), 0);

  // A block whose prompt is a library entry shows that entry.
  doc.book.rewritePrompt = u"Tighten this: {current_variation}";
  pane->RefreshFromDocument(true);
  EXPECT_EQ(list->GetSelection(), 1);
  // Its placeholder is coloured as one.
  wxStyledTextCtrl* prompt = pane->PromptEditor()->editor;
  prompt->Colourise(0, -1);
  EXPECT_EQ(prompt->GetStyleAt(0), 0);
  EXPECT_EQ(prompt->GetStyleAt(15), 1);  // "{" of "{current_variation}"

  int libraries = 0;
  int servers = 0;
  pane->onEditPromptLibrary = [&] { ++libraries; };
  pane->onServerSettings = [&] { return ++servers > 0; };
  PressStripButton(pane->Strip(kPromptSourceStrip), kButtonEdit);
  PressStripButton(pane->Strip(kPromptSourceStrip), kButtonConfigure);
  EXPECT_EQ(libraries, 1);
  EXPECT_EQ(servers, 1);
}

}  // namespace
}  // namespace assistant::ui
