// The Draw with AI round trip with a hand-answered client: generations and
// the drop of stale replies, Stop, the one repair round and its messages,
// failures, the stale check when the drawing changed, pasted replies, and
// the progress, waiting and server-name texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictureeditor/AiDrawSession.h"

namespace pictureeditor {
namespace {

constexpr const char* kHouse =
    "```draw\n"
    "rect house x=250 y=230 w=220 h=150 fill=#ff0000 stroke=#5d4037 width=3\n"
    "polyline roof points=\"230,230 360,130 490,230\" closed=yes fill=#8d6e63\n"
    "```\n";
constexpr const char* kHouseWithFault =
    "```draw\n"
    "rect house x=250 y=230 w=220 h=150 fill=#ff0000\n"
    "frobnicate chimney\n"
    "```\n";

class FakeSurface : public AiDrawSurface {
 public:
  void SetMode(AiDrawStripMode m) override { mode = m; }
  void SetStatus(const std::u16string& text, bool error) override {
    status = text;
    statusError = error;
  }
  void ShowRepairButton(bool shown) override { repairButton = shown; }
  void SetModelLabel(const std::u16string& label) override { modelLabel = label; }
  void ShowWait(const std::u16string& text, bool restart) override {
    wait = text;
    restarts += restart ? 1 : 0;
  }
  void StopWaiting() override { wait.clear(); }
  AiDrawView CurrentView() override { return view; }
  bool CurrentDrawing(pathlib::Document& out) override {
    if (newerFormat) return false;
    out = drawing;
    return true;
  }
  void ShowPreview() override {
    ++previews;
    mode = AiDrawStripMode::Preview;
  }

  AiDrawStripMode mode = AiDrawStripMode::Idle;
  std::u16string status, wait, modelLabel;
  bool statusError = false, repairButton = false, newerFormat = false;
  int restarts = 0, previews = 0;
  AiDrawView view{7, 3, nullptr};
  pathlib::Document drawing;
};

class AiDrawSessionTest : public ::testing::Test {
 protected:
  AiDrawSessionTest() : session(surface, [this](AiDrawJob job) { jobs.push_back(std::move(job)); }) {
    server = {u"http://127.0.0.1:9/v1", u"sk-secret", u"painter", true};
  }

  AiDrawPrepared Prepared(bool autoRepair = true) {
    AiDrawPrepared prepared;
    prepared.options.canvasWidth = 800;
    prepared.options.canvasHeight = 500;
    prepared.options.autoRepair = autoRepair;
    prepared.drawingText = "canvas 800 500";
    return prepared;
  }
  static llm::ChatResult Reply(const std::string& text, bool ok = true) {
    llm::ChatResult result;
    result.ok = ok;
    result.text = text;
    return result;
  }

  FakeSurface surface;
  std::vector<AiDrawJob> jobs;
  AiDrawSession session;
  AiDrawServer server;
};

TEST_F(AiDrawSessionTest, DrawSendsOneRequestAndShowsThePreview) {
  session.Start(Prepared(), "draw a red house", AiDrawScopeMode::EditCanvas, surface.view, server);
  ASSERT_EQ(jobs.size(), 1u);
  const AiDrawJob& job = jobs[0];
  EXPECT_EQ(job.generation, 1u);
  EXPECT_EQ(job.baseUrl, u"http://127.0.0.1:9/v1");
  EXPECT_EQ(job.apiKey, u"sk-secret");
  EXPECT_EQ(job.request.model, "painter");
  EXPECT_TRUE(job.request.stream);
  EXPECT_EQ(job.request.title, u"Draw");
  ASSERT_EQ(job.request.messages.size(), 1u);
  EXPECT_EQ(job.request.messages[0].content,
            "New drawing on this canvas:\n```draw\ncanvas 800 500\n```\n\nDraw: draw a red house");
  EXPECT_EQ(surface.mode, AiDrawStripMode::Busy);
  EXPECT_EQ(surface.wait, u"Connecting to 127.0.0.1:9...");
  EXPECT_EQ(surface.wait.find(u"sk-secret"), std::u16string::npos);

  llm::ChatResult result = Reply(kHouse);
  result.model = "painter-2";
  session.OnReply(1, result);
  EXPECT_EQ(surface.previews, 1);
  EXPECT_EQ(surface.modelLabel, u"painter-2");
  ASSERT_TRUE(session.Rounds());
  EXPECT_EQ(session.Rounds()->AppliedCount(), 2u);
  EXPECT_EQ(session.InFlight(), 0u);
  EXPECT_FALSE(session.Requester().Running());
}

TEST_F(AiDrawSessionTest, OlderGenerationsAndRepliesAfterStopAreDropped) {
  session.Start(Prepared(), "one", AiDrawScopeMode::EditCanvas, surface.view, server);
  session.Start(Prepared(), "two", AiDrawScopeMode::EditCanvas, surface.view, server);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_TRUE(jobs[0].cancel->load());  // the first request was cancelled when the second started
  EXPECT_FALSE(jobs[1].cancel->load());
  session.OnReply(1, Reply(kHouse));
  EXPECT_EQ(surface.previews, 0);
  EXPECT_EQ(surface.mode, AiDrawStripMode::Busy);
  EXPECT_EQ(session.InFlight(), 2u);

  EXPECT_TRUE(session.Stop());
  EXPECT_TRUE(jobs[1].cancel->load());
  EXPECT_EQ(surface.mode, AiDrawStripMode::Idle);
  EXPECT_EQ(surface.status, u"Stopped.");
  EXPECT_TRUE(surface.wait.empty());
  session.OnReply(2, Reply(kHouse));
  EXPECT_EQ(surface.previews, 0);
  EXPECT_FALSE(session.Rounds());
  EXPECT_FALSE(session.Stop());  // nothing in flight any more
}

TEST_F(AiDrawSessionTest, OneRepairRoundWithTheFailedLines) {
  session.Start(Prepared(), "a house with a chimney", AiDrawScopeMode::EditCanvas, surface.view, server);
  session.OnReply(1, Reply(kHouseWithFault));
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(session.InFlight(), 2u);
  EXPECT_TRUE(session.RepairInFlight());
  EXPECT_EQ(surface.wait, u"Repair: Sending 1 failed line back to be fixed...");
  EXPECT_EQ(surface.mode, AiDrawStripMode::Busy);
  const auto& messages = jobs[1].request.messages;
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].role, "assistant");
  EXPECT_EQ(messages[1].content, kHouseWithFault);
  EXPECT_EQ(messages[2].role, "user");
  EXPECT_EQ(messages[2].content, session.Rounds()->repairPrompt);
  EXPECT_NE(messages[2].content.find("L2: "), std::string::npos);
  EXPECT_EQ(session.Conversation().size(), 1u);

  // The repair reply itself fails a line again: no third request.
  session.OnReply(2, Reply("```draw\nrect chimney x=400 y=150 w=30 h=60 fill=#000000\nfrobnicate again\n```\n"));
  EXPECT_EQ(jobs.size(), 2u);
  EXPECT_TRUE(session.Rounds()->repaired);
  EXPECT_EQ(session.Rounds()->AppliedCount(), 2u);
  EXPECT_EQ(surface.previews, 1);
}

TEST_F(AiDrawSessionTest, FailedRepairRequestShowsTheFirstRoundWithANote) {
  session.Start(Prepared(), "x", AiDrawScopeMode::EditCanvas, surface.view, server);
  session.OnReply(1, Reply(kHouseWithFault));
  session.OnReply(2, Reply("", false));
  EXPECT_EQ(surface.previews, 1);
  EXPECT_FALSE(session.Rounds()->repaired);
  EXPECT_EQ(session.Note(), u"; the repair request failed: no reply");
}

TEST_F(AiDrawSessionTest, AutoRepairOffSendsNoRepair) {
  session.Start(Prepared(false), "x", AiDrawScopeMode::EditCanvas, surface.view, server);
  session.OnReply(1, Reply(kHouseWithFault));
  EXPECT_EQ(jobs.size(), 1u);
  EXPECT_EQ(surface.previews, 1);
}

struct FailureCase {
  const char* reply;
  bool ok;
  const char* error;
  const char16_t* status;
};

TEST_F(AiDrawSessionTest, FailuresEndIdleWithTheirMessage) {
  const FailureCase cases[] = {
      {"", false, "", u"The request failed."},
      {"", false, "HTTP 401: bad key", u"HTTP 401: bad key"},
      {"Sorry, I cannot draw.", true, "", u"The reply contained no drawing commands."},
  };
  uint64_t generation = 0;
  for (const FailureCase& c : cases) {
    session.Start(Prepared(), "x", AiDrawScopeMode::EditCanvas, surface.view, server);
    llm::ChatResult result = Reply(c.reply, c.ok);
    result.error = c.error;
    session.OnReply(++generation, result);
    EXPECT_EQ(surface.mode, AiDrawStripMode::Idle) << c.reply;
    EXPECT_EQ(surface.status, c.status);
    EXPECT_TRUE(surface.statusError);
    EXPECT_EQ(surface.previews, 0);
  }
}

TEST_F(AiDrawSessionTest, EveryLineSkippedOffersTheRepairPrompt) {
  session.Start(Prepared(false), "x", AiDrawScopeMode::EditCanvas, surface.view, server);
  session.OnReply(1, Reply("```draw\nfrobnicate a\n```\n"));
  EXPECT_EQ(surface.previews, 0);
  EXPECT_EQ(surface.status.rfind(u"Nothing could be applied: ", 0), 0u);
  EXPECT_GT(surface.status.size(), std::u16string(u"Nothing could be applied: ").size());
  EXPECT_TRUE(surface.repairButton);
}

TEST_F(AiDrawSessionTest, StaleChecks) {
  // Another block shown: dropped.
  session.Start(Prepared(), "x", AiDrawScopeMode::EditCanvas, surface.view, server);
  surface.view.blockId = 8;
  session.OnReply(1, Reply(kHouse));
  EXPECT_EQ(surface.status, u"The reply was for another picture and was dropped.");
  EXPECT_EQ(surface.previews, 0);

  // Another picture in the same block: dropped.
  surface.view = {7, 3, nullptr};
  session.Start(Prepared(), "x", AiDrawScopeMode::EditCanvas, surface.view, server);
  surface.view.pictureId = 4;
  session.OnReply(2, Reply(kHouse));
  EXPECT_EQ(surface.status, u"The picture changed while the model was answering; the reply was dropped.");
  EXPECT_EQ(surface.previews, 0);

  // The drawing changed to a newer format: dropped.
  surface.view = {7, 3, nullptr};
  session.Start(Prepared(), "x", AiDrawScopeMode::EditCanvas, surface.view, server);
  surface.view.scene = std::make_shared<model::ImageAnnotationScene>();
  surface.newerFormat = true;
  session.OnReply(3, Reply(kHouse));
  EXPECT_EQ(surface.status, u"The drawing changed while the model was answering; the reply was dropped.");
  EXPECT_EQ(surface.previews, 0);

  // The drawing changed: the reply runs against the current drawing, with a note.
  surface.view = {7, 3, nullptr};
  surface.newerFormat = false;
  session.Start(Prepared(), "x", AiDrawScopeMode::EditCanvas, surface.view, server);
  surface.view.scene = std::make_shared<model::ImageAnnotationScene>();
  const drawlang::AiDrawRounds tree =
      drawlang::AiDrawRounds::RunFirstRound(pathlib::Document(), "```draw\nrect tree x=1 y=1 w=5 h=5\n```\n", Prepared().options);
  ASSERT_EQ(tree.AppliedCount(), 1u);
  surface.drawing = tree.drawing;
  session.OnReply(4, Reply(kHouse));
  EXPECT_EQ(surface.previews, 1);
  EXPECT_EQ(session.Note(), u"; the drawing changed while the model was answering");
  EXPECT_EQ(session.Rounds()->drawing.GetNode(session.Rounds()->drawing.rootId).children.size(), 3u);
}

TEST_F(AiDrawSessionTest, PastedReplyNeverSendsAndNotesAChangedDrawing) {
  session.SetCopiedSceneId("0000000000000001");
  session.RunPasted(Prepared(true), kHouseWithFault, AiDrawScopeMode::EditCanvas, surface.view, "0000000000000002");
  EXPECT_TRUE(jobs.empty());
  EXPECT_FALSE(session.Options().autoRepair);
  EXPECT_EQ(surface.previews, 1);
  EXPECT_EQ(session.Note(), u"; the drawing changed since the prompt was copied");
  EXPECT_FALSE(session.Rounds()->repairPrompt.empty());

  session.RunPasted(Prepared(), kHouse, AiDrawScopeMode::EditCanvas, surface.view, "0000000000000001");
  EXPECT_TRUE(session.Note().empty());
  session.RunPasted(Prepared(), "just words", AiDrawScopeMode::EditCanvas, surface.view, "0000000000000001");
  EXPECT_EQ(surface.status, u"The pasted text contains no drawing commands.");
  EXPECT_TRUE(surface.statusError);
}

TEST_F(AiDrawSessionTest, ProgressOnlyForTheRequestInFlight) {
  session.Start(Prepared(), "x", AiDrawScopeMode::EditCanvas, surface.view, server);
  session.OnProgress(1, kAiDrawRequestSent);
  EXPECT_EQ(surface.wait, u"Sent to painter. Waiting for it to start answering...");
  session.OnProgress(1, kAiDrawReplyArriving | 12);
  EXPECT_EQ(surface.wait, u"Receiving the drawing: 12 lines so far...");
  session.OnProgress(0, kAiDrawRequestSent);
  session.OnProgress(5, kAiDrawResponseReceived);
  EXPECT_EQ(surface.wait, u"Receiving the drawing: 12 lines so far...");
}

TEST(AiDrawTextsTest, ProgressWaitAndServerName) {
  const AiDrawServer unnamed{u"", u"", u"", false};
  const AiDrawServer named{u"", u"", u"gpt-x", true};
  EXPECT_EQ(AiDrawProgressText(kAiDrawRequestSent, unnamed), u"Sent to the model. Waiting for it to start answering...");
  EXPECT_EQ(AiDrawProgressText(kAiDrawResponseReceived, unnamed), u"The model is answering...");
  EXPECT_EQ(AiDrawProgressText(kAiDrawResponseReceived, named), u"gpt-x is answering...");
  EXPECT_EQ(AiDrawProgressText(kAiDrawReplyArriving | 1, named), u"Receiving the drawing: 1 line so far...");
  EXPECT_EQ(AiDrawProgressText(kAiDrawReplyArriving, named), u"gpt-x is answering...");
  EXPECT_EQ(AiDrawProgressText(0x40000000, named), u"");

  EXPECT_EQ(FormatAiDrawWait(u"Waiting", 999), u"Waiting");
  EXPECT_EQ(FormatAiDrawWait(u"Waiting", 2500), u"Waiting  (2 s)");

  EXPECT_EQ(AiDrawServerName(u"http://localhost:8080/v1"), u"localhost:8080");
  EXPECT_EQ(AiDrawServerName(u"https://user:secret@example.com/v1"), u"example.com");
  EXPECT_EQ(AiDrawServerName(u"https://example.com?key=secret"), u"example.com");
  EXPECT_EQ(AiDrawServerName(u"  "), u"api.openai.com");
  EXPECT_EQ(AiDrawServerName(u"example.org/v1"), u"example.org");
  EXPECT_EQ(AiDrawServerName(u"://"), u"the server");

  EXPECT_EQ(ToClipboardLineEnds(u"a\nb\r\nc\n"), u"a\r\nb\r\nc\r\n");
  const drawlang::TextExtent estimate = AiDrawMeasureText({}, "h\xC3\xA9llo", 10, false);  // 5 code points
  EXPECT_DOUBLE_EQ(estimate.width, 30.0);
  EXPECT_DOUBLE_EQ(estimate.height, 12.0);

  EXPECT_EQ(AiDrawScopeFromSetting(0), AiDrawScopeMode::AddDrawing);
  EXPECT_EQ(AiDrawScopeFromSetting(2), AiDrawScopeMode::EditSelection);
  EXPECT_EQ(AiDrawScopeFromSetting(3), AiDrawScopeMode::EditCanvas);
  EXPECT_EQ(AiDrawScopeFromSetting(-1), AiDrawScopeMode::EditCanvas);
}

}  // namespace
}  // namespace pictureeditor
