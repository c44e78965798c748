// The commands of the right-hand area: Write and AI Rewrite, and the right
// pane's Markdown toolbar (emphasis, headings, code, table, line numbers and
// font size).
#include <wx/stc/stc.h>

#include "app/ui/CommandIds.h"
#include "app/ui/CommandSupport.h"
#include "assistant/RightTabs.h"
#include "assistant/ui/RightPane.h"
#include "assistant/ui/TableSizePopup.h"
#include "language/ui/ProseSynonymTools.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/ToolbarHostWnd.h"

namespace appui {
namespace {

// Fills a command table with the entries for the right-hand area. The actions and state functions
// take the frame as an argument and look up the view and pane when called, so the table stores no
// window pointers. The tab commands and the line number toggle derive their check mark from the
// current mode or setting, while the Markdown, synonym and zoom commands have no state function
// and act directly on the pane.
constexpr std::u16string_view kView = u"View";

// Both pointers are dereferenced without a check, so the view and its right pane must exist before
// a command or state function that uses this runs.
assistant::ui::CRightPane& RightPane(CMainFrame& frame) { return *frame.View()->RightPane(); }

// The editing pane shows a block it can edit.
bool PictureSelected(CMainFrame& frame) {
  // Having no selected block counts as no picture, so the commands that depend on this stay
  // enabled.
  const BookBlock* block = SelectedBlock(frame);
  return block && block->IsPicture();
}

CommandState EditingLayoutState(CMainFrame& frame, int layout) {
  // Write and AI Rewrite share the editing mode, so the layout number tells them apart, and in any
  // other mode neither is checked. A selected picture disables both.
  return CheckedIf(frame.View()->RightMode() == assistant::kModeEditing && RightPane(frame).PaneMode() == layout,
                   !PictureSelected(frame));
}

void ZoomProse(CMainFrame& frame, bool in) {
  wxStyledTextCtrl* editor = RightPane(frame).Prose()->editor;
  if (in) {
    editor->ZoomIn();
  } else {
    editor->ZoomOut();
  }
}

// The table size popup under the toolbar's table button (or at the mouse).
void PickTableSize(CMainFrame& frame) {
  assistant::ui::CRightPane& pane = RightPane(frame);
  wxPoint at = wxGetMousePosition();
  for (const auto& item : pane.Toolbar()->Items()) {
    // A button without width has no place on screen, so the mouse position stays. With left 120
    // and bottom 30 the popup opens at 120, 32 in toolbar coordinates.
    if (item.CommandId() == kCmdMarkdownTable && item.rect.Width() > 0)
      at = pane.Toolbar()->ClientToScreen(wxPoint(item.rect.left, item.rect.bottom + 2));
  }
  // The callback refers to the pane itself, not to a local copy, so it can still run after this
  // function has returned.
  assistant::ui::ShowTableSizePopup(&pane, at, pane.Palette(), [&pane](int rows, int columns) {
    pane.InsertMarkdownTable(rows, columns);
  });
}

}  // namespace

void AddAssistantCommands(CommandTable& table) {
  table.Add({kCmdTabWrite, u"Write Ctrl+1", ItemKind::kCheck,
             [](CMainFrame& f) { f.View()->ShowEditingPane(assistant::ui::kWriteLayout); },
             [](CMainFrame& f) { return EditingLayoutState(f, assistant::ui::kWriteLayout); }});
  table.Add({kCmdTabRewrite, u"AI Rewrite    Ctrl+2", ItemKind::kCheck,
             [](CMainFrame& f) { f.View()->ShowEditingPane(assistant::ui::kRewriteLayout); },
             [](CMainFrame& f) { return EditingLayoutState(f, assistant::ui::kRewriteLayout); }});

  table.Add({kCmdTabAgent, u"Quillfern Agent       Ctrl+3", ItemKind::kCheck,
             [](CMainFrame& f) { f.View()->ShowRightPane(assistant::kModeAgent); },
             [](CMainFrame& f) { return CheckedIf(f.View()->RightMode() == assistant::kModeAgent); }});

  table.Add({kCmdTabThesaurus, u"Thesaurus     Ctrl+6", ItemKind::kCheck, [](CMainFrame& f) { f.View()->ShowThesaurusPane(); },
             [](CMainFrame& f) {
               // Unlike the agent tab, this one is also disabled while a picture is selected.
               return CheckedIf(f.View()->RightMode() == assistant::kModeThesaurus, !PictureSelected(f));
             }});
  // The formatting toolbar's buttons are never greyed: each acts only where
  // the right pane can take it.
  for (const auto& [id, marker] : {std::pair{kCmdMarkdownBold, "**"}, std::pair{kCmdMarkdownItalic, "*"},
                                   std::pair{kCmdMarkdownStrikethrough, "~~"}, std::pair{kCmdMarkdownInlineCode, "`"}}) {
    // The captured marker points to a string literal, so it stays valid for as long as the table
    // keeps the action.
    table.Add({id, u"", ItemKind::kNormal, [marker](CMainFrame& f) { RightPane(f).WrapSelectionWithMarkup(marker); }, {}});
  }
  for (const auto& [id, level] : {std::pair{kCmdMarkdownH1, 1}, std::pair{kCmdMarkdownH2, 2}, std::pair{kCmdMarkdownH3, 3}}) {
    table.Add({id, u"", ItemKind::kNormal, [level](CMainFrame& f) { RightPane(f).ApplyHeadingMarkup(level); }, {}});
  }
  table.Add({kCmdMarkdownCodeBlock, u"", ItemKind::kNormal, [](CMainFrame& f) { RightPane(f).ToggleCodeBlock(); }, {}});
  table.Add({kCmdMarkdownTable, u"", ItemKind::kNormal, PickTableSize, {}});
  table.Add({kCmdSynonymAtCaret, u"", ItemKind::kNormal,
             [](CMainFrame& f) {
               // The synonym tools may be absent, in which case the command does nothing.
               if (language::ui::ProseSynonymTools* tools = RightPane(f).Synonyms()) tools->ShowSynonymsAtCaret();
             },
             {}});
  table.Add({kCmdProseZoomIn, u"", ItemKind::kNormal, [](CMainFrame& f) { ZoomProse(f, true); }, {}});
  table.Add({kCmdProseZoomOut, u"", ItemKind::kNormal, [](CMainFrame& f) { ZoomProse(f, false); }, {}});
  table.Add({kCmdRightPaneLineNumbers, u"Show Line Numbers", ItemKind::kCheck,
             [](CMainFrame& f) {
               // Flips the stored setting: 0 or a missing value turns the numbers on and writes 1,
               // and any other value turns them off and writes 0. The check mark reads the same
               // setting, so it follows the toggle.
               const bool on = f.Settings().GetInt(kView, u"ShowRightPaneLineNumbers", 0) == 0;
               f.Settings().WriteInt(kView, u"ShowRightPaneLineNumbers", on ? 1 : 0);
               RightPane(f).SetShowLineNumbers(on);
             },
             [](CMainFrame& f) { return CheckedIf(f.Settings().GetInt(kView, u"ShowRightPaneLineNumbers", 0) != 0); }});
}

}  // namespace appui
