// Line ends and spaces in the program's editors with View > Show White
// Spaces on and off: each line end shows a plain return arrow after the
// line's last character and each space a dot, in the colours the editor
// gives its marks, and none shows with white space hidden.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "app/ui/SmallDialogs.h"
#include "assistant/ui/RightPane.h"
#include "llm/ui/PromptFlowEditorPane.h"
#include "script/ui/ScriptRunnerPane.h"
#include "tests/app_ui/CommandWindow.h"
#include "tests/support/EditorPixels.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "ui/Color.h"
#include "ui/ProseEditor.h"
#include "ui/ThemedScintillaCtrl.h"

using namespace appui;
namespace fs = std::filesystem;

namespace {

// Four lines ended by a line feed, a carriage return and both, which the
// script editor reads as a script without faults (a fault would tint the
// line).
constexpr std::u16string_view kLines = u"// It was late in the year.\nprint 1\rprint 2\r\nprint 3";

// An editor on screen, and the window opened for it alone (closed after).
struct ShownEditor {
  wxStyledTextCtrl* editor = nullptr;
  wxTopLevelWindow* own = nullptr;
};

struct EditorRow {
  const char* name;
  std::function<ShownEditor(testsupport::CommandWindow&)> show;
  // The marks take the accent (the dots the accent mixed with a little of
  // the text colour), else the editor's text colour.
  bool accent;
};

ShownEditor InFrame(testsupport::CommandWindow& w, wxStyledTextCtrl* editor) {
  w.frame->Raise();
  return {editor, nullptr};
}

// One of the AI Rewrite pane's editors, holding the four lines.
ShownEditor InRewritePane(testsupport::CommandWindow& w,
                          ::ui::CThemedScintillaCtrl* (assistant::ui::CRightPane::*which)() const) {
  w.Run(kCmdTabRewrite);
  ::ui::CThemedScintillaCtrl* box = (w.frame->View()->RightPane()->*which)();
  ::ui::SetEditorText(box, kLines);
  return InFrame(w, box->editor);
}

const EditorRow kRows[] = {
    {"the Write pane's prose editor, on a block of two paragraphs",
     [](testsupport::CommandWindow& w) {
       w.Run(kCmdTabWrite);
       return InFrame(w, w.frame->View()->RightPane()->Prose()->editor);
     },
     true},
    {"the AI Rewrite pane's prompt editor",
     [](testsupport::CommandWindow& w) { return InRewritePane(w, &assistant::ui::CRightPane::PromptEditor); }, true},
    {"the AI Rewrite pane's result editor",
     [](testsupport::CommandWindow& w) { return InRewritePane(w, &assistant::ui::CRightPane::ResultEditor); }, true},
    {"the prompt editor pane",
     [](testsupport::CommandWindow& w) {
       w.Run(kCmdPromptScript);
       w.frame->View()->PromptEditor()->SetText(kLines);
       return InFrame(w, w.frame->View()->PromptEditor()->Editor()->editor);
     },
     true},
    {"the script editor",
     [](testsupport::CommandWindow& w) {
       w.Run(kCmdTabScript);
       w.frame->View()->ScriptPane()->SetScriptText(kLines);
       return InFrame(w, w.frame->View()->ScriptPane()->Editor()->editor);
     },
     true},
    {"the Edit dialog",
     [](testsupport::CommandWindow& w) {
       auto* dialog = new CEditorDlg(w.frame, w.home.settings.get());
       dialog->theme = w.frame->View()->Theme();
       dialog->palette = w.frame->View()->Palette();
       dialog->text = kLines;
       EXPECT_TRUE(dialog->CreateDialog());
       testsupport::ShowOnScreen(*dialog);
       return ShownEditor{dialog->Editor(), dialog};
     },
     false},
    {"a prose editor of the control kit",
     [](testsupport::CommandWindow& w) {
       auto* frame = new wxFrame(nullptr, wxID_ANY, "prose editor", wxDefaultPosition, wxSize(500, 300));
       auto* box = new ::ui::CThemedScintillaCtrl(frame, wxID_ANY);
       box->ConfigureForProse(11);
       ::ui::ApplyEditorTheme(box, w.frame->View()->Palette(), w.frame->View()->Theme());
       ::ui::SetEditorText(box, kLines);
       testsupport::ShowOnScreen(*frame);
       return ShownEditor{box->editor, frame};
     },
     false},
};

}  // namespace

TEST(LineEndMarks, EveryEditorShowsReturnArrowsAndDotsWithWhiteSpaceShownAndNoneHidden) {
  testsupport::CommandWindow w({u"The Orchard", u"It was late in the year.\nThe apples fell."}, 1, wxSize(1200, 800));
  w.ShowBook();
  const ::ui::ThemePalette& palette = w.frame->View()->Palette();
  const ::ui::ColorRef accentDots = ::ui::MixWeighted(palette.Accent, 41, palette.Text, 10);
  const fs::path artifacts = QUILLFERN_ARTIFACTS_DIR;
  for (bool shown : {true, false}) {
    if (w.State(kCmdShowWhitespace).checked != shown) w.Run(kCmdShowWhitespace);
    ASSERT_EQ(w.State(kCmdShowWhitespace).checked, shown);
    int picture = 0;
    for (const EditorRow& row : kRows) {
      SCOPED_TRACE(std::string(row.name) + (shown ? ", white space shown" : ", white space hidden"));
      const ShownEditor on = row.show(w);
      ASSERT_NE(on.editor, nullptr);
      wxStyledTextCtrl& editor = *on.editor;
      editor.GotoPos(0);  // the caret away from every line end
      wxTopLevelWindow& window = on.own ? *on.own : *w.frame;
      const std::string file = "line_ends_" + std::to_string(++picture) + (shown ? "_shown.png" : "_hidden.png");
      ASSERT_TRUE(testsupport::WriteWindowPicture(window, artifacts / file));
      // A mark takes its colour, not the other one, in its strongest pixel.
      const auto takes = [](::ui::ColorRef pixel, ::ui::ColorRef colour, ::ui::ColorRef other) {
        return testsupport::ColourDistance(pixel, colour) < testsupport::ColourDistance(pixel, other);
      };
      // The first space: "It was" or "// It".
      ASSERT_EQ(editor.GetCharAt(2), ' ');
      const ::ui::ColorRef dots = row.accent ? accentDots : palette.EditorText;
      const testsupport::CellPixels space =
          testsupport::ReadEditorCell(editor, testsupport::CharacterCell(editor, 2), dots, palette.InputBack);
      if (shown) {
        EXPECT_GT(space.mark, 0) << "no dot for a space";
        EXPECT_TRUE(takes(space.strongest, dots, row.accent ? palette.EditorText : accentDots))
            << "a dot for a space in another colour";
      } else {
        EXPECT_EQ(space.mark, 0) << "a dot for a space";
      }
      const ::ui::ColorRef mark = row.accent ? palette.Accent : palette.EditorText;
      const ::ui::ColorRef other = row.accent ? palette.EditorText : palette.Accent;
      const int lines = editor.GetLineCount();
      int checked = 0;
      for (int line = 0; line < lines; ++line) {
        const wxRect end = testsupport::LineEndCell(editor, line);
        if (end.GetBottom() >= editor.GetClientSize().y) break;  // a line below the editor's bottom
        ++checked;
        const testsupport::CellPixels cell = testsupport::ReadEditorCell(editor, end, mark, palette.InputBack);
        ASSERT_GT(cell.all, 0) << "line " << line;
        if (shown && line < lines - 1) {
          EXPECT_GT(cell.mark, 4) << "no mark at the end of line " << line;
          // A return arrow is a thin stroke; the editor's own "LF" box is filled.
          EXPECT_LT(cell.mark * 10, cell.all) << "a filled mark at the end of line " << line;
          EXPECT_TRUE(takes(cell.strongest, mark, other))
              << "the mark at the end of line " << line << " in another colour";
        } else {
          EXPECT_EQ(cell.mark, 0) << "a mark at the end of line " << line;
        }
      }
      EXPECT_GE(checked, 2) << "too few lines on screen";
      if (on.own) {
        ASSERT_TRUE(testsupport::DestroyAndWait(on.own));
      }
    }
  }
}
