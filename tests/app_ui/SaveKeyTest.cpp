// Ctrl+S pressed in any text box of the main window saves the book, as
// File > Save does, and leaves the box its text and the focus.
#include <gtest/gtest.h>

#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "assistant/ui/ChatPane.h"
#include "assistant/ui/RightPane.h"
#include "language/ui/ThesaurusPane.h"
#include "script/ui/ScriptRunnerPane.h"
#include "tests/app_ui/CommandWindow.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ScriptFindBar.h"
#include "ui/ThemedScintillaCtrl.h"

namespace {

using appui::CBrindlecastView;

// One row of the table in the test. `tab` has to run before `find`, because `find` takes its box
// from the pane that tab brings up, and for a find box it opens the bar as well.
struct TextBox {
  const char* name;
  int tab;  // the right-hand tab that shows it
  std::function<wxWindow*(CBrindlecastView&)> find;
};

wxWindow* Editor(::ui::CThemedScintillaCtrl* container) { return container->editor; }

// Reads plain text controls and Scintilla editors alike, so one comparison serves all rows. A
// window of another kind gives an empty string.
wxString TextOf(wxWindow* box) {
  if (auto* text = dynamic_cast<wxTextCtrl*>(box)) return text->GetValue();
  if (auto* editor = dynamic_cast<wxStyledTextCtrl*>(box)) return editor->GetText();
  return {};
}

TEST(SaveKeyTest, CtrlSSavesFromEveryTextBox) {
  testsupport::CommandWindow window({u"A first paragraph.", u"A second one."}, 0, wxSize(1200, 800));
  window.ShowBook();
  const testing_support::TempFolder scratch("quillfern-savekey");
  const std::filesystem::path file = scratch / "book.qfk";
  // The book gets its path up front, and the loop below watches that same file for each save.
  window.Doc().pathName = file;
  const TextBox boxes[] = {
      {"prose editor", appui::kCmdTabWrite, [](CBrindlecastView& v) { return Editor(v.RightPane()->Prose()); }},
      {"prompt editor", appui::kCmdTabRewrite,
       [](CBrindlecastView& v) { return Editor(v.RightPane()->PromptEditor()); }},
      {"result editor", appui::kCmdTabRewrite,
       [](CBrindlecastView& v) { return Editor(v.RightPane()->ResultEditor()); }},
      {"chat input", appui::kCmdTabChat, [](CBrindlecastView& v) { return Editor(v.ChatPane()->Input()); }},
      {"chat transcript", appui::kCmdTabChat,
       [](CBrindlecastView& v) { return Editor(v.ChatPane()->Transcript()); }},
      {"chat find box", appui::kCmdTabChat,
       [](CBrindlecastView& v) -> wxWindow* {
         // The bar is opened before its edit is returned, so that the box is on screen when the
         // loop asks for the focus.
         v.ChatPane()->OpenFindBar();
         return v.ChatPane()->FindBar()->Edit();
       }},
      {"script editor", appui::kCmdTabScript, [](CBrindlecastView& v) { return Editor(v.ScriptPane()->Editor()); }},
      {"script find box", appui::kCmdTabScript,
       [](CBrindlecastView& v) -> wxWindow* {
         v.ScriptPane()->ShowFindBar();
         return v.ScriptPane()->FindBar()->Edit();
       }},
      {"thesaurus editor", appui::kCmdTabThesaurus,
       [](CBrindlecastView& v) { return Editor(v.ThesaurusPane()->Editor()); }},
  };
  wxUIActionSimulator keys;
  // Simulated keys go to whatever window holds the keyboard, not to a chosen control, so the frame
  // has to be in front.
  window.frame->Raise();
  for (const TextBox& box : boxes) {
    SCOPED_TRACE(box.name);
    window.Run(box.tab);
    wxWindow* target = box.find(*window.frame->View());
    ASSERT_NE(target, nullptr);
    target->SetFocus();
    // The focus can arrive only after some events have run. Pressing the key earlier could send it
    // to the previous row's box.
    ASSERT_TRUE(testsupport::PumpUntil([target] { return wxWindow::FindFocus() == target; }, testsupport::kEventWait))
        << "the text box never took the keyboard focus";
    std::error_code ignored;
    // Without the removal, the file saved for the previous box would satisfy the wait below. The
    // error code keeps a failed removal from throwing.
    std::filesystem::remove(file, ignored);
    // Set by hand, without an edit, so that the cleared flag after the key shows a save and the
    // text stays comparable.
    window.Doc().SetModifiedFlag(true);
    // Read before the key press, so an "s" typed into the box would show up as a difference.
    const wxString before = TextOf(target);
    keys.Char('s', wxMOD_CONTROL);
    EXPECT_TRUE(testsupport::PumpUntil([&file] { return std::filesystem::exists(file); }, testsupport::kEventWait))
        << "Ctrl+S never saved the book";
    EXPECT_FALSE(window.Doc().IsModified());
    EXPECT_EQ(wxWindow::FindFocus(), target);
    EXPECT_EQ(TextOf(target), before);
  }
}

}  // namespace
