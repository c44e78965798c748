// The chat in the main window: the Chat tab command shows the chat pane with
// the document's conversation, and the message tools' commands reach the
// pane through the main window only for a message under the mouse.
#include <gtest/gtest.h>
#include <wx/stc/stc.h>

#include "app/ui/CommandIds.h"
#include "assistant/RightTabs.h"
#include "assistant/ui/ChatPane.h"
#include "assistant/ui/RightPaneTabStrip.h"
#include "language/ui/ThesaurusPane.h"
#include "llm/ui/PromptFlowEditorPane.h"
#include "tests/app_ui/CommandWindow.h"
#include "tests/support/WxTestSupport.h"
#include "ui/StatusPanelWnd.h"
#include "ui/ThemedScintillaCtrl.h"

namespace appui {
namespace {

// What a click on a message tool sends: its command id to the main window.
void SendTool(testsupport::CommandWindow& w, int command) {
  wxCommandEvent event(wxEVT_MENU, command);
  event.SetEventObject(w.frame);
  w.frame->GetEventHandler()->ProcessEvent(event);
}

bool ToolEnabled(testsupport::CommandWindow& w, int command) {
  wxUpdateUIEvent query(command);
  query.SetEventObject(w.frame);
  w.frame->GetEventHandler()->ProcessEvent(query);
  return !query.GetSetEnabled() || query.GetEnabled();
}

TEST(ChatCommands, TabShowsTheChatAndToolsActOnTheHoveredMessage) {
  testsupport::CommandWindow w({u"A block."}, 0, wxSize(1200, 800));
  w.ShowBook();
  for (const char16_t* text : {u"q0", u"a1", u"q2", u"a3"}) w.Doc().AppendChatMessage(text[0] == u'q' ? 0 : 1, text);
  w.Run(kCmdTabChat);
  CBrindlecastView* view = w.frame->View();
  ASSERT_EQ(view->RightMode(), assistant::kModeChat);
  assistant::ui::CChatPane* chat = view->ChatPane();
  ASSERT_TRUE(chat->IsShown());
  EXPECT_EQ(w.State(kCmdTabChat).checked, true);
  const std::string shown(chat->Transcript()->editor->GetTextRaw().data());
  EXPECT_EQ(shown, "You:\nq0\n\nAssistant:\na1\n\nYou:\nq2\n\nAssistant:\na3\n\n");
  EXPECT_TRUE(chat->makeClient && chat->modelSettings && chat->editText && chat->askExportPath);

  // No message under the mouse: the tools are not greyed, but their commands
  // are refused.
  EXPECT_TRUE(ToolEnabled(w, assistant::ui::kCmdChatDeletePair));
  SendTool(w, assistant::ui::kCmdChatDeletePair);
  EXPECT_EQ(w.Doc().book.chatMessages.size(), 4u);

  ASSERT_TRUE(chat->ShowToolsForTurn(3));
  EXPECT_TRUE(ToolEnabled(w, assistant::ui::kCmdChatDeletePair));
  SendTool(w, assistant::ui::kCmdChatDeletePair);
  EXPECT_EQ(w.Doc().book.chatMessages, (std::vector<KeyedText>{{0, u"q0"}, {1, u"a1"}}));
  EXPECT_EQ(chat->Status()->Text(), u"Question and answer deleted.");

  // Edit opens the full-pane editor; Save writes the message and shows the
  // chat again.
  ASSERT_TRUE(chat->ShowToolsForTurn(1));
  SendTool(w, assistant::ui::kCmdChatEditTurn);
  ASSERT_EQ(view->RightMode(), assistant::kModeStepText);
  ::llm::ui::CPromptFlowEditorPane* editor = view->PromptEditor();
  EXPECT_EQ(editor->Text(), u"a1");
  editor->SetText(u"a1, edited");
  editor->OnButtonClick(::llm::ui::CPromptFlowEditorPane::kSaveButton);
  EXPECT_EQ(view->RightMode(), assistant::kModeChat);
  EXPECT_EQ(w.Doc().book.chatMessages[1].text, u"a1, edited");
  EXPECT_EQ(chat->Status()->Text(), u"Message updated.");

  // Cancel, and the editor tab's close, return to the chat without saving.
  for (const bool byTab : {false, true}) {
    SCOPED_TRACE(byTab ? "editor tab closed" : "Cancel");
    ASSERT_TRUE(chat->ShowToolsForTurn(1));
    SendTool(w, assistant::ui::kCmdChatEditTurn);
    ASSERT_EQ(view->RightMode(), assistant::kModeStepText);
    editor->SetText(u"dropped");
    if (byTab) view->TabStrip()->onClose();
    else editor->OnButtonClick(::llm::ui::CPromptFlowEditorPane::kCancelButton);
    EXPECT_EQ(view->RightMode(), assistant::kModeChat);
    EXPECT_EQ(w.Doc().book.chatMessages[1].text, u"a1, edited");
  }
}

// Asking again for the pane that shows changes nothing: the thesaurus keeps
// the caret where the writer put it instead of looking up the word there.
TEST(ChatCommands, AskingForTheThesaurusWhileItShowsChangesNothing) {
  testsupport::CommandWindow w({u"The quick brown fox."}, 0, wxSize(1200, 800));
  w.ShowBook();
  w.Run(kCmdTabThesaurus);
  CBrindlecastView* view = w.frame->View();
  ASSERT_EQ(view->RightMode(), assistant::kModeThesaurus);
  wxStyledTextCtrl* editor = view->ThesaurusPane()->Editor()->editor;
  EXPECT_EQ(editor->GetSelectedText(), "The") << "the word at the caret is looked up when the pane opens";
  editor->SetSelection(12, 12);  // inside "brown"
  w.Run(kCmdTabThesaurus);
  EXPECT_EQ(editor->GetSelectionStart(), 12);
  EXPECT_EQ(editor->GetSelectionEnd(), 12);
}

}  // namespace
}  // namespace appui
