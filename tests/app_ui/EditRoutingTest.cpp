// The Edit menu's Undo, Redo, Cut, Copy, Paste and Select All chosen with
// the mouse act on the editor that has the keyboard focus, as its own keys
// would: the script editor, a find field, the chat input, the prompt editor.
// Only the writing pane's editor and the block view fall back to the book.
#include <gtest/gtest.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "app/ui/CommandIds.h"
#include "app/ui/MainView.h"
#include "assistant/ui/ChatPane.h"
#include "assistant/ui/RightPane.h"
#include "blockview/ui/BlockFindDialogs.h"
#include "blockview/ui/BlockPane.h"
#include "llm/ui/PromptFlowEditorPane.h"
#include "platform/TextConvert.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WxText.h"
#include "script/ui/ScriptRunnerPane.h"
#include "tests/app_ui/CommandWindow.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/ResponderGuard.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ScriptFindBar.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/UniversalInputDlg.h"

using namespace appui;

namespace {

class EditWindow : public testsupport::CommandWindow {
 public:
  EditWindow() : testsupport::CommandWindow({u"The Orchard", u"It was late in the year."}, 1, wxSize(1200, 800)) {
    ShowBook();
    // One step in the book's undo list, which none of the editors may take.
    Doc().SetBlockNote(Block(0).id, u"a note");
    steps = Doc().UndoSteps().size();
  }
  // Gives `window` the keyboard focus, as a click into it would.
  void Focus(wxWindow* window) {
    window->SetFocus();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == window; }, testsupport::kEventWait))
        << "the window never took the keyboard focus";
  }
  std::u16string Text(wxStyledTextCtrl* editor) { return platform::ui::FromWx(editor->GetText()); }
  size_t steps = 0;
};

}  // namespace

// The script editor: Undo from the menu undoes the script text, not the
// book, and the clipboard commands work on its text.
TEST(EditRouting, TheScriptEditorTakesEveryEditCommand) {
  EditWindow w;
  w.Run(kCmdTabScript);
  wxStyledTextCtrl* editor = w.frame->View()->ScriptPane()->Editor()->editor;
  editor->ClearAll();
  editor->EmptyUndoBuffer();
  w.Focus(editor);
  editor->AddText("print 1");
  ASSERT_TRUE(w.State(kCmdEditUndo).enabled);
  w.Run(kCmdEditUndo);
  EXPECT_EQ(w.Text(editor), u"");
  EXPECT_EQ(w.Doc().UndoSteps().size(), w.steps);
  EXPECT_EQ(w.Block(0).note, u"a note");
  EXPECT_FALSE(w.State(kCmdEditUndo).enabled);  // nothing left in the editor: the book is not offered
  ASSERT_TRUE(w.State(kCmdEditRedo).enabled);
  w.Run(kCmdEditRedo);
  EXPECT_EQ(w.Text(editor), u"print 1");

  ASSERT_TRUE(w.State(kCmdEditSelectAll).enabled);
  w.Run(kCmdEditSelectAll);
  EXPECT_EQ(editor->GetSelectedText(), "print 1");
  ASSERT_TRUE(w.State(kCmdEditCopy).enabled);
  w.Run(kCmdEditCopy);
  EXPECT_EQ(platform::ui::GetClipboardText(), u"print 1");
  w.Run(kCmdEditCut);
  EXPECT_EQ(w.Text(editor), u"");
  ASSERT_TRUE(w.State(kCmdEditPaste).enabled);
  w.Run(kCmdEditPaste);
  w.Run(kCmdEditPaste);
  EXPECT_EQ(w.Text(editor), u"print 1print 1");
  EXPECT_EQ(w.Doc().UndoSteps().size(), w.steps);
}

// A one-line find field: Paste and Select All work on it, and Undo and Redo
// (which a text field lacks) leave the book alone.
TEST(EditRouting, AFindFieldKeepsItsCommands) {
  EditWindow w;
  w.Run(kCmdTabScript);
  script::ui::CScriptRunnerPane* pane = w.frame->View()->ScriptPane();
  pane->ShowFindBar();
  wxTextCtrl* field = pane->FindBar()->Edit();
  w.Focus(field);
  field->ChangeValue("");
  ASSERT_TRUE(platform::ui::PutClipboardText(u"orchard"));
  ASSERT_TRUE(w.State(kCmdEditPaste).enabled);
  w.Run(kCmdEditPaste);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return field->GetValue() == "orchard"; }, testsupport::kEventWait))
      << "the pasted text never reached the field";
  w.Run(kCmdEditSelectAll);
  long from = 0, to = 0;
  field->GetSelection(&from, &to);
  EXPECT_EQ(to - from, 7);
  w.Run(kCmdEditUndo);
  EXPECT_EQ(w.Block(0).note, u"a note");
  w.Doc().Undo();  // the book has a redo step now
  EXPECT_FALSE(w.State(kCmdEditRedo).enabled);
  w.Run(kCmdEditRedo);
  EXPECT_TRUE(w.Block(0).note.empty());
}

// The chat input is an editor of its own too.
TEST(EditRouting, TheChatInputUndoesItsOwnTyping) {
  EditWindow w;
  w.Run(kCmdTabChat);
  wxStyledTextCtrl* input = w.frame->View()->ChatPane()->Input()->editor;
  w.Focus(input);
  input->AddText("Who picked the apples?");
  w.Run(kCmdEditUndo);
  EXPECT_EQ(w.Text(input), u"");
  EXPECT_EQ(w.Doc().UndoSteps().size(), w.steps);
}

// The prompt editor on show takes Paste wherever the focus is (but in the
// block view with blocks on the clipboard) and pastes after the space
// clean-up; with the focus in it, Cut and Undo are its own, and back in the
// block view Undo is the book's.
TEST(EditRouting, ThePromptEditorPastesCleanedText) {
  EditWindow w;
  w.Run(kCmdPromptScript);
  wxStyledTextCtrl* prompt = w.frame->View()->PromptEditor()->Editor()->editor;
  ASSERT_TRUE(prompt->IsShownOnScreen());
  prompt->ClearAll();
  prompt->EmptyUndoBuffer();
  w.Focus(w.frame->View()->BlockPane());
  ASSERT_TRUE(platform::ui::PutClipboardText(u"two\u00A0words\u200B"));
  ASSERT_TRUE(w.State(kCmdEditPaste).enabled);
  w.Run(kCmdEditPaste);
  EXPECT_EQ(w.Text(prompt), u"two words");

  w.Focus(prompt);
  ASSERT_TRUE(w.State(kCmdEditSelectAll).enabled);
  w.Run(kCmdEditSelectAll);
  ASSERT_TRUE(w.State(kCmdEditCut).enabled);
  w.Run(kCmdEditCut);
  EXPECT_EQ(w.Text(prompt), u"");
  EXPECT_EQ(platform::ui::GetClipboardText(), u"two words");
  w.Run(kCmdEditUndo);
  EXPECT_EQ(w.Text(prompt), u"two words");
  EXPECT_EQ(w.Block(0).note, u"a note");

  w.Focus(w.frame->View()->BlockPane());
  w.Run(kCmdEditUndo);
  EXPECT_EQ(w.Block(0).note, u"");
}

// Answers the find dialog with "year" and records the alerts sounded.
struct FindYear {
  testing_support::ResponderGuard<blockview::ui::FindDialogRunner, &blockview::ui::SetFindDialogRunner> dialogs{
      [](::ui::CUniversalUXInputDlg& dialog) {
        dialog.FindField(u"find")->value = u"year";
        return int(wxID_OK);
      }};
  std::vector<platform::ui::MessageIcon> beeps;
  testing_support::ResponderGuard<platform::ui::MessageBeepResponder, &platform::ui::SetMessageBeepResponder> alerts{
      [this](platform::ui::MessageIcon icon) { beeps.push_back(icon); }};
};

// Ctrl+F and F3 pressed in the block view carry each match on into the
// writing pane's editor, as the Find commands do: the match is selected
// there.
TEST(EditRouting, FindKeysInTheBlockViewSelectTheMatchInTheEditor) {
  testsupport::CommandWindow w({u"The Orchard", u"It was late in the year.", u"The year turned."}, 0,
                               wxSize(1200, 800));
  w.ShowBook();
  FindYear find;
  blockview::ui::CBlockPane* pane = w.frame->View()->BlockPane();
  wxStyledTextCtrl* editor = w.frame->View()->RightPane()->Prose()->editor;
  auto key = [&](int code, bool control) {
    pane->SetFocus();
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.SetEventObject(pane);
    event.m_keyCode = code;
    event.m_controlDown = control;
    pane->GetEventHandler()->ProcessEvent(event);
  };

  key('F', true);
  EXPECT_EQ(w.Doc().book.selectedBlockId, w.Block(1).id);
  EXPECT_EQ(platform::ui::FromWx(editor->GetText()), u"It was late in the year.");
  EXPECT_EQ(platform::ui::FromWx(editor->GetSelectedText()), u"year");
  EXPECT_EQ(editor->GetSelectionStart(), 19);

  key(WXK_F3, false);
  EXPECT_EQ(w.Doc().book.selectedBlockId, w.Block(2).id);
  EXPECT_EQ(platform::ui::FromWx(editor->GetText()), u"The year turned.");
  EXPECT_EQ(platform::ui::FromWx(editor->GetSelectedText()), u"year");
  EXPECT_EQ(editor->GetSelectionStart(), 4);
}

// Find, and Find Next that opens the find dialog, search words just typed in
// the writing pane's editor and not yet written back to the book: the only
// match is among them, and it is selected in the editor.
TEST(EditRouting, FindSearchesTypingNotYetWrittenBack) {
  const std::u16string typed = u"It was late. A new year.";
  for (const int command : {kCmdEditFind, kCmdFindNext}) {
    SCOPED_TRACE(command == kCmdEditFind ? "Find" : "Find Next");
    testsupport::CommandWindow w({u"The Orchard", u"It was late."}, 1, wxSize(1200, 800));
    w.ShowBook();
    FindYear find;
    wxStyledTextCtrl* editor = w.frame->View()->RightPane()->Prose()->editor;
    ASSERT_EQ(platform::ui::FromWx(editor->GetText()), u"It was late.");
    editor->DocumentEnd();
    editor->AddText(platform::ui::ToWx(u" A new year."));

    w.Run(command);
    EXPECT_TRUE(find.beeps.empty());
    EXPECT_EQ(w.Block(1).versions[w.Block(1).liveIndex].text.str(), typed);
    const int at = int(typed.find(u"year"));
    EXPECT_EQ(editor->GetSelectionStart(), at);
    EXPECT_EQ(editor->GetSelectionEnd(), at + 4);
  }
}

// Find and Find Next select in the writing pane's editor the match the block
// view found, not an earlier one of the same text, where characters before it
// take more than one byte in the editor; Find Next that finds nothing more
// sounds the information alert.
TEST(EditRouting, FindCommandsSelectTheBlockViewsMatchInTheEditor) {
  const std::u16string text = u"It was late in the year \u2014 and the year turned cold.";
  testsupport::CommandWindow w({u"The Orchard", text.c_str()}, 0, wxSize(1200, 800));
  w.ShowBook();
  FindYear find;
  const std::vector<platform::ui::MessageIcon>& beeps = find.beeps;
  wxStyledTextCtrl* editor = w.frame->View()->RightPane()->Prose()->editor;
  // The editor's byte position of UTF-16 offset `offset` of the text.
  const auto byteAt = [&text](size_t offset) { return int(platform::Utf16ToUtf8(text.substr(0, offset)).size()); };
  const size_t first = text.find(u"year");
  const size_t second = text.find(u"year", first + 1);

  w.Run(kCmdEditFind);
  EXPECT_EQ(w.Doc().book.selectedBlockId, w.Block(1).id);
  EXPECT_EQ(editor->GetSelectionStart(), byteAt(first));
  EXPECT_EQ(editor->GetSelectionEnd(), byteAt(first + 4));

  w.Run(kCmdFindNext);
  EXPECT_EQ(editor->GetSelectionStart(), byteAt(second));
  EXPECT_EQ(editor->GetSelectionEnd(), byteAt(second + 4));
  EXPECT_EQ(platform::ui::FromWx(editor->GetSelectedText()), u"year");
  EXPECT_TRUE(beeps.empty());

  w.Run(kCmdFindNext);
  EXPECT_EQ(beeps, std::vector<platform::ui::MessageIcon>{platform::ui::MessageIcon::kInformation});
  EXPECT_EQ(editor->GetSelectionStart(), byteAt(second));

  // Words just typed, not yet written back to the book, are searched too.
  const std::u16string typed = text + u" A new year.";
  editor->DocumentEnd();
  editor->AddText(platform::ui::ToWx(u" A new year."));
  w.Run(kCmdFindNext);
  const int third = int(platform::Utf16ToUtf8(typed.substr(0, typed.rfind(u"year"))).size());
  EXPECT_EQ(editor->GetSelectionStart(), third);
  EXPECT_EQ(editor->GetSelectionEnd(), third + 4);
}
