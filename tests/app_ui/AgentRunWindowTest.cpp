// A recipe run in the program's window: the run reaches the UI thread
// through its mailbox, a key pressed in the write pane meanwhile is refused
// with the reason in the status bar, and Undo afterwards gives back the book.
#include <gtest/gtest.h>
#include <wx/stc/stc.h>

#include <nlohmann/json.hpp>

#include "agents/AgentRunSession.h"
#include "app/ui/AgentRunMailbox.h"
#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "app/ui/ThemedStatusBar.h"
#include "assistant/ui/RightPane.h"
#include "platform/ui/WxText.h"
#include "tests/app_ui/CommandWindow.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ThemedScintillaCtrl.h"

using namespace appui;

namespace {

// A chat reply that the server sends once `gate` opens.
testing_http::ScriptedReply HeldReply(const std::shared_ptr<testing_http::Gate>& gate, const std::string& text) {
  // The doubled braces matter: the list around the message object makes "choices" a JSON array
  // with one element, which is the shape of a chat completion reply.
  const std::string body = nlohmann::json{{"choices", {{{"message", {{"content", text}}}}}}}.dump();
  testing_http::ScriptedReply reply;
  // Both queued replies wait on the same gate for one opening, which is why the test later opens
  // it by 2.
  reply.WaitFor(gate, 1);
  // Content-Length is counted from the finished body, so the body has to be built first.
  reply.Raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body);
  return reply;
}

// Hands a made-up key event straight to the window's handlers. They run before this returns, so
// the caller can check the result at once and the window needs no keyboard focus.
void Key(wxWindow* target, wxEventType type, int code) {
  wxKeyEvent key(type);
  key.m_keyCode = code;
  key.m_uniChar = code;
  key.SetEventObject(target);
  target->ProcessWindowEvent(key);
}

TEST(AgentRunWindowTest, KeysArePausedDuringARunAndUndoRestoresTheBook) {
  testsupport::CommandWindow window({u"The apples fell late that year.", u"Nobody picked them up."}, 0,
                                    wxSize(1100, 760));
  window.ShowBook();
  CMainFrame* frame = window.frame;
  CBrindlecastDoc& doc = window.Doc();
  assistant::ui::CRightPane* pane = frame->View()->RightPane();
  pane->RefreshFromDocument(true);
  wxStyledTextCtrl* editor = pane->Prose()->editor;
  const wxString shown = editor->GetText();
  ASSERT_EQ(platform::ui::FromWx(shown), u"The apples fell late that year.");
  // This fingerprint is compared twice: while the run holds the book, and after Undo.
  const std::vector<uint8_t> before = docsupport::Fingerprint(doc.book);

  testing_http::LoopbackServer server;
  auto gate = std::make_shared<testing_http::Gate>();
  // The replies are queued in block order, the first for the first block and the second for the
  // second.
  server.Enqueue(HeldReply(gate, "The apples fell late."));
  server.Enqueue(HeldReply(gate, "No one picked them up."));
  AgentRunMailbox mailbox;
  std::vector<std::u16string> log;
  std::vector<std::u16string> errors;
  agents::AgentRunDisplay display;
  display.appendLogLine = [&](const std::u16string& line) { log.push_back(line); };
  display.showError = [&](const std::u16string& message) { errors.push_back(message); };
  {
    // The session has a scope of its own, so it is destroyed while the mailbox and the two vectors
    // that the display's lambdas write to still exist.
    agents::AgentRunSession session(mailbox.Links(), display);
    agents::AgentRecipeCollection recipes;
    agents::MakeBuiltInRecipes(recipes);
    agents::AgentRunJob job;
    // The collection has to be filled before this lookup, because the result is dereferenced at
    // once. The job keeps its own copy of the recipe.
    job.recipe = *recipes.FindRecipe(u"rewrite_pass");
    job.promptFlow.SetDefaults();
    job.baseUrl = server.BaseUrl();
    job.model = u"test-model";
    job.includeModel = true;
    ASSERT_TRUE(session.Start(&doc, job));

    // The run holds the book while the server thinks about the first block.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return server.Requests().size() == 1; }, testsupport::kEventWait))
        << "the run never asked the server about the first block";
    ASSERT_TRUE(doc.UserEditsPaused());
    // A letter arrives as a key-down and a character event, so both are tried. Backspace covers a
    // key that would remove text.
    Key(editor, wxEVT_KEY_DOWN, 'X');
    Key(editor, wxEVT_CHAR, 'x');
    Key(editor, wxEVT_KEY_DOWN, WXK_BACK);
    EXPECT_EQ(editor->GetText(), shown);
    EXPECT_TRUE(editor->GetReadOnly());
    EXPECT_EQ(frame->StatusBarWnd()->PaneText(0), u"Editing is paused while the recipe runs");
    // Text that reaches the editor anyway (a drop, say) is put back when it
    // would reach the book.
    editor->SetReadOnly(false);
    // Scintilla ignores changes to a read-only text, so without lifting the flag first this append
    // would do nothing and the wait below would prove nothing.
    editor->AppendText("dropped");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return editor->GetText() == shown; }, testsupport::kEventWait))
        << "the dropped text was never put back";
    EXPECT_EQ(docsupport::Fingerprint(doc.book), before);

    gate->Open(2);
    // The run's results are handed over on the UI thread, so the event loop has to keep turning
    // until the session reports its end.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !session.Running(); }, testsupport::kEventWait))
        << "the recipe's run never ended";
  }
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), u"Recipe completed.");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(docsupport::LiveTexts(doc.book),
            (std::vector<std::u16string>{u"The apples fell late.", u"No one picked them up."}));
  EXPECT_FALSE(editor->GetReadOnly());

  // A single Undo has to take back the rewrites of both blocks.
  window.Run(kCmdEditUndo);
  EXPECT_EQ(docsupport::Fingerprint(doc.book), before);
  EXPECT_EQ(docsupport::LiveTexts(doc.book),
            (std::vector<std::u16string>{u"The apples fell late that year.", u"Nobody picked them up."}));
}

}  // namespace
