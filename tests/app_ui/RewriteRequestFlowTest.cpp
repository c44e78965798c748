// A rewrite in the main window against a loopback server: the block view
// marks the block whose request runs and then its unseen reply, the reply
// becomes a version the block view animates, a new document or an import
// that replaces the book ends a running request, and the prompt strip's Edit
// opens the prompt library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "assistant/RightTabs.h"
#include "assistant/ui/RightPane.h"
#include "blockview/ui/BlockPane.h"
#include "blockview/ui/MergePane.h"
#include "document/ImportCommands.h"
#include "tests/app_ui/CommandWindow.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "platform/TextConvert.h"
#include "platform/ui/WxText.h"
#include "ui/ProseEditor.h"
#include "ui/StatusPanelWnd.h"
#include "ui/ThemedScintillaCtrl.h"

namespace {

using testing_http::Gate;
using testing_http::ScriptedReply;

std::string Event(const std::string& delta) {
  return "data: {\"choices\":[{\"delta\":{\"content\":\"" + delta + "\"}}]}\n\n";
}

// A stream that sends `first`, waits until `gate` opens, sends `second` and ends.
ScriptedReply HeldStream(const std::string& first, const std::shared_ptr<Gate>& gate, const std::string& second) {
  ScriptedReply reply;
  reply.Head(200, "text/event-stream", true).Chunk(Event(first)).WaitFor(gate, 1).Chunk(Event(second));
  reply.Chunk("data: [DONE]\n\n").EndChunks();
  return reply;
}

class RewriteRequestFlowTest : public ::testing::Test {
 protected:
  RewriteRequestFlowTest()
      : window({u"The coach set me down after dark.", u"Mrs Fairfax met me in the hall."}, 0, wxSize(1300, 900)) {}
  void SetUp() override {
    window.ShowBook();
    pane()->serverProvider = [this] { return assistant::RewriteServer{server.BaseUrl(), u"k", u"m-1", false}; };
    pane()->requestTimeouts.streamed.receive = testsupport::kEventWait;
  }
  void TearDown() override {
    pane()->CancelRequest();
    EXPECT_TRUE(testsupport::PumpUntil([] { return assistant::ActiveRewriteWorkers() == 0; }, testsupport::kEventWait))
        << "a rewrite worker never ended";
  }
  assistant::ui::CRightPane* pane() { return window.frame->View()->RightPane(); }
  blockview::CBlockRenderer& renderer() { return window.frame->View()->BlockPane()->renderer; }
  std::u16string ResultText() { return ::ui::GetEditorText(pane()->ResultEditor()); }

  testing_http::LoopbackServer server;
  testsupport::CommandWindow window;
};

TEST_F(RewriteRequestFlowTest, TheBlockViewFollowsTheRequestAndTheReplyBecomesAVersion) {
  auto gate = std::make_shared<Gate>();
  server.Enqueue(HeldStream("The coach left me ", gate, "at the inn, after dark."));
  window.Run(appui::kCmdTabRewrite);
  ASSERT_EQ(pane()->PaneMode(), assistant::ui::kRewriteLayout);
  const uint32_t first = window.Block(0).id;
  pane()->OnActionStrip(assistant::ui::kButtonRun);
  ASSERT_TRUE(testsupport::PumpUntil([this] { return ResultText() == u"The coach left me "; }, testsupport::kEventWait))
      << "the first part of the reply never arrived";
  EXPECT_EQ(renderer().busyBlockId, first);
  testsupport::WriteWindowPicture(*window.frame,
                                  std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / "main-window-rewrite-streaming.png");

  // The reply ends while the other block is shown: its block is marked.
  window.Doc().SelectBlock(window.Block(1).id);
  gate->Open();
  ASSERT_TRUE(testsupport::PumpUntil([this] { return !pane()->IsBusy(); }, testsupport::kEventWait))
      << "the reply never ended";
  ASSERT_TRUE(testsupport::PumpUntil([this] { return renderer().busyBlockId == 0; }, testsupport::kEventWait))
      << "the block view never stopped marking the block as busy";
  EXPECT_EQ(renderer().resultBlockIds, (std::vector<uint32_t>{first}));
  window.Doc().SelectBlock(first);
  EXPECT_EQ(ResultText(), u"The coach left me at the inn, after dark.");
  ASSERT_TRUE(testsupport::PumpUntil([this] { return renderer().resultBlockIds.empty(); }, testsupport::kEventWait))
      << "the block view kept marking the reply as unseen";
  testsupport::WriteWindowPicture(*window.frame,
                                  std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / "main-window-rewrite-result.png");

  // Copy to New Version: one undo step, and the block view animates the
  // block's new live text, once the reflow that the rewrite layout's resize
  // put off has run (until then the view does not animate).
  ASSERT_TRUE(testsupport::PumpUntil([this] { return window.frame->View()->BlockPane()->CanAnimate(); },
                                     testsupport::kEventWait))
      << "the block view's put-off reflow never ran";
  const size_t steps = window.Doc().UndoSteps().size();
  pane()->OnResultStripAction(assistant::ui::kButtonCopyToNew);
  EXPECT_TRUE(window.frame->View()->BlockPane()->versionAnimation.IsRunning());
  ASSERT_EQ(window.Block(0).versions.size(), 2u);
  EXPECT_EQ(window.Block(0).versions[1].text.str(), u"The coach left me at the inn, after dark.");
  EXPECT_EQ(window.Doc().UndoSteps().size(), steps + 1);
}

// A reply whose connection dropped mid-stream stays in the result editor
// with a note under it that it is incomplete, also after another block was
// shown; Copy to Live Version asks before that part of a reply replaces the
// version (No keeps it), and a whole reply takes the note away.
TEST_F(RewriteRequestFlowTest, AnIncompleteReplyIsMarkedAndCopyingItAsksFirst) {
  ScriptedReply dropped;
  dropped.Head(200, "text/event-stream", true).Chunk(Event("You said:"));
  server.Enqueue(dropped);
  window.Run(appui::kCmdTabRewrite);
  pane()->OnActionStrip(assistant::ui::kButtonRun);
  ASSERT_TRUE(testsupport::PumpUntil([this] { return !pane()->IsBusy(); }, testsupport::kEventWait))
      << "the dropped reply never ended the request";
  wxStyledTextCtrl* result = pane()->ResultEditor()->editor;
  const auto note = [result] {
    return platform::ui::FromWx(result->AnnotationGetText(result->GetLineCount() - 1));
  };
  EXPECT_EQ(ResultText(), u"You said:");
  EXPECT_TRUE(pane()->StatusPanel()->IsError());
  EXPECT_EQ(note(), assistant::ui::kIncompleteReplyNote);
  testsupport::WriteWindowPicture(*window.frame,
                                  std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / "main-window-rewrite-incomplete.png");
  const uint32_t first = window.Block(0).id;
  window.Doc().SelectBlock(window.Block(1).id);
  EXPECT_EQ(note(), u"");
  window.Doc().SelectBlock(first);
  EXPECT_EQ(ResultText(), u"You said:");
  EXPECT_EQ(note(), assistant::ui::kIncompleteReplyNote);

  const std::u16string original = window.Block(0).versions[0].text.str();
  window.responders.answers = {platform::ui::MessageAnswer::kNo};
  pane()->OnResultStripAction(assistant::ui::kButtonCopyToCurrent);
  ASSERT_EQ(window.responders.boxes.size(), 1u);
  EXPECT_EQ(window.responders.boxes[0].icon, platform::ui::MessageIcon::kWarning);
  EXPECT_EQ(window.responders.boxes[0].defaultButton, 1);
  EXPECT_EQ(window.Block(0).versions[0].text.str(), original);
  window.responders.answers = {platform::ui::MessageAnswer::kYes};
  pane()->OnResultStripAction(assistant::ui::kButtonCopyToCurrent);
  EXPECT_EQ(window.responders.boxes.size(), 2u);
  EXPECT_EQ(window.Block(0).versions[0].text.str(), u"You said:");

  // A whole reply is copied without a question.
  server.Enqueue(ScriptedReply::Stream(200, {Event("A whole reply."), "data: [DONE]\n\n"}));
  pane()->OnActionStrip(assistant::ui::kButtonRun);
  ASSERT_TRUE(testsupport::PumpUntil([this] { return !pane()->IsBusy(); }, testsupport::kEventWait))
      << "the whole reply never ended the request";
  EXPECT_EQ(ResultText(), u"A whole reply.");
  EXPECT_EQ(note(), u"");
  pane()->OnResultStripAction(assistant::ui::kButtonCopyToCurrent);
  EXPECT_EQ(window.responders.boxes.size(), 2u);
  EXPECT_EQ(window.Block(0).versions[0].text.str(), u"A whole reply.");
}

// The two other ways a cut-off reply reaches the live text ask as Copy to
// Live Version does: the merge pane on it carries the note and asks before
// its words replace the version or become a live new version, and Copy to
// New Version asks while the live version follows the new one. No leaves
// the book as it was; a merge that takes none of the reply's words, and a
// new version the live one does not follow, ask nothing.
TEST_F(RewriteRequestFlowTest, AnIncompleteReplyAsksBeforeAMergeOrANewLiveVersionTakesIt) {
  ScriptedReply dropped;
  dropped.Head(200, "text/event-stream", true).Chunk(Event("You said:"));
  server.Enqueue(dropped);
  window.Run(appui::kCmdTabRewrite);
  pane()->OnActionStrip(assistant::ui::kButtonRun);
  ASSERT_TRUE(testsupport::PumpUntil([this] { return !pane()->IsBusy(); }, testsupport::kEventWait))
      << "the dropped reply never ended the request";
  ASSERT_EQ(ResultText(), u"You said:");
  const std::u16string original = window.Block(0).versions[0].text.str();
  appui::CBrindlecastView* view = window.frame->View();
  blockview::ui::CMergePane* merge = view->MergePane();
  auto& boxes = window.responders.boxes;
  auto& answers = window.responders.answers;
  const auto askedLast = [&](std::u16string_view question) {
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find(question), std::u16string::npos) << platform::Utf16ToUtf8(boxes.back().text);
    EXPECT_NE(boxes.back().text.find(u"This reply is incomplete"), std::u16string::npos);
    EXPECT_EQ(boxes.back().icon, platform::ui::MessageIcon::kWarning);
    EXPECT_EQ(boxes.back().defaultButton, 1);
  };

  // Interactive Merge: the pane carries the note; Keep All takes nothing of
  // the reply and asks nothing.
  pane()->OnResultStripAction(assistant::ui::kButtonInteractiveMerge);
  ASSERT_EQ(view->RightMode(), assistant::kModeMerge);
  EXPECT_EQ(merge->IncompleteNote(), assistant::ui::kIncompleteReplyNote);
  testsupport::WriteWindowPicture(*window.frame,
                                  std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / "merge-pane-incomplete.png");
  merge->SetAllAccepted(false);
  merge->CommitMerge(false);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(view->RightMode(), assistant::kModeEditing);
  EXPECT_EQ(window.Block(0).versions[0].text.str(), original);

  // Accept All: Copy to Live Version and Add Version (the live version
  // follows) each ask; No keeps the book and the pane.
  pane()->OnResultStripAction(assistant::ui::kButtonInteractiveMerge);
  ASSERT_EQ(view->RightMode(), assistant::kModeMerge);
  merge->SetAllAccepted(true);
  answers = {platform::ui::MessageAnswer::kNo};
  merge->CommitMerge(false);
  ASSERT_EQ(boxes.size(), 1u);
  askedLast(u"Replace the text of the version");
  answers = {platform::ui::MessageAnswer::kNo};
  merge->CommitMerge(true);
  ASSERT_EQ(boxes.size(), 2u);
  askedLast(u"becomes the live text");
  EXPECT_EQ(view->RightMode(), assistant::kModeMerge);
  ASSERT_EQ(window.Block(0).versions.size(), 1u);
  EXPECT_EQ(window.Block(0).versions[0].text.str(), original);
  answers = {platform::ui::MessageAnswer::kYes};
  merge->CommitMerge(false);
  EXPECT_EQ(boxes.size(), 3u);
  EXPECT_EQ(view->RightMode(), assistant::kModeEditing);
  EXPECT_EQ(window.Block(0).LiveVersion()->text.str(), u"You said:");
  ASSERT_TRUE(window.Doc().Undo());
  ASSERT_EQ(window.Block(0).LiveVersion()->text.str(), original);

  // Copy to New Version while the live version follows the edit version.
  answers = {platform::ui::MessageAnswer::kNo};
  pane()->OnResultStripAction(assistant::ui::kButtonCopyToNew);
  ASSERT_EQ(boxes.size(), 4u);
  askedLast(u"becomes the live text");
  EXPECT_EQ(window.Block(0).versions.size(), 1u);
  answers = {platform::ui::MessageAnswer::kYes};
  pane()->OnResultStripAction(assistant::ui::kButtonCopyToNew);
  EXPECT_EQ(boxes.size(), 5u);
  ASSERT_EQ(window.Block(0).versions.size(), 2u);
  EXPECT_EQ(window.Block(0).LiveVersion()->text.str(), u"You said:");
  ASSERT_TRUE(window.Doc().Undo());

  // Without the live version following, a new version leaves the live
  // text alone: no question.
  window.home.settings->WriteInt(u"View", u"AutoSelectVariation", 0);
  ASSERT_EQ(window.Block(0).versions.size(), 1u);
  pane()->OnResultStripAction(assistant::ui::kButtonInteractiveMerge);
  ASSERT_EQ(view->RightMode(), assistant::kModeMerge);
  merge->SetAllAccepted(true);
  merge->CommitMerge(true);
  EXPECT_EQ(boxes.size(), 5u);
  ASSERT_EQ(window.Block(0).versions.size(), 2u);
  EXPECT_EQ(window.Block(0).versions[1].text.str(), u"You said:");
  pane()->OnResultStripAction(assistant::ui::kButtonCopyToNew);
  EXPECT_EQ(boxes.size(), 5u);
  EXPECT_EQ(window.Block(0).versions.size(), 3u);
  EXPECT_EQ(window.Block(0).LiveVersion()->text.str(), original);
}

// The imported book numbers its blocks afresh, so a reply still on its way
// for a block of the old book would land in the new block of the same id:
// the import ends the request first.
TEST_F(RewriteRequestFlowTest, AReplacingImportEndsTheRequestOfTheOldBook) {
  auto gate = std::make_shared<Gate>();
  server.Enqueue(HeldStream("Never ", gate, "kept."));
  window.Run(appui::kCmdTabRewrite);
  const uint32_t asked = window.Block(0).id;
  pane()->OnActionStrip(assistant::ui::kButtonRun);
  ASSERT_TRUE(testsupport::PumpUntil([this] { return ResultText() == u"Never "; }, testsupport::kEventWait))
      << "the first part of the reply never arrived";
  const std::filesystem::path text = window.home.Path() / "imported.txt";
  {
    std::ofstream out(text, std::ios::binary);
    for (const char* paragraph : {"Reader, I married him.", "A quiet wedding we had.", "When we got back from church."})
      out << paragraph << " " << std::string(240, 'x') << "\n\n";
  }
  ASSERT_TRUE(document::QuickImportFiles(window.Doc(), {text}, nullptr).changed);
  ASSERT_NE(window.Doc().book.FindBlock(asked), nullptr);  // the same id, in another book
  EXPECT_FALSE(pane()->IsBusy());
  gate->Open();
  ASSERT_TRUE(testsupport::PumpUntil([] { return assistant::ActiveRewriteWorkers() == 0; }, testsupport::kEventWait))
      << "the cancelled worker never ended";
  ASSERT_TRUE(testsupport::PumpQueuedEvents()) << "the pane's queued events were never handled";
  EXPECT_TRUE(pane()->Session().StoredResults().empty());
  for (const auto& block : window.Doc().book.blocks) EXPECT_EQ(block.versions.size(), 1u);
}

TEST_F(RewriteRequestFlowTest, ANewDocumentEndsTheRequestAndEditOpensThePromptLibrary) {
  auto gate = std::make_shared<Gate>();
  server.Enqueue(HeldStream("Never ", gate, "kept."));
  window.Run(appui::kCmdTabRewrite);
  pane()->OnActionStrip(assistant::ui::kButtonRun);
  ASSERT_TRUE(testsupport::PumpUntil([this] { return ResultText() == u"Never "; }, testsupport::kEventWait))
      << "the first part of the reply never arrived";
  window.Doc().UpdateAllViews(HintDocumentReloaded);
  EXPECT_FALSE(pane()->IsBusy());
  EXPECT_EQ(pane()->StatusPanel()->Text(), u"Cancelled.");
  gate->Open();
  ASSERT_TRUE(testsupport::PumpUntil([] { return assistant::ActiveRewriteWorkers() == 0; }, testsupport::kEventWait))
      << "the cancelled worker never ended";
  // Whatever the worker posted before it ended has reached the pane.
  ASSERT_TRUE(testsupport::PumpQueuedEvents()) << "the pane's queued events were never handled";
  EXPECT_TRUE(pane()->Session().StoredResults().empty());
  EXPECT_EQ(renderer().busyBlockId, 0u);
  EXPECT_EQ(window.Block(0).versions.size(), 1u);

  pane()->OnEditClick(assistant::ui::kButtonEdit);
  EXPECT_EQ(window.frame->View()->RightMode(), assistant::kModePromptLibrary);
}

}  // namespace
