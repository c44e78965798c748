// The right editing pane in a window over a real document: typing reaches
// the edit version as one undo step per burst, the version strip's buttons
// run the document's operations, the Markdown operations act on the
// editor, the layouts switch, and the table size popup reports its cell.
#include "assistant/ui/RightPane.h"

#include "assistant/VersionStrip.h"
#include "assistant/ui/TableSizePopup.h"
#include "tests/assistant_ui/RightPaneFixture.h"
#include "tests/support/PopupMenus.h"

namespace assistant::ui {
namespace {

TEST_F(RightPaneTest, TypingWritesTheEditVersionAndUndoTakesTheBurstBack) {
  // A second version that is edited while the first stays live.
  doc.AddVersion(firstId, u"The edit words.");
  ASSERT_EQ(First().liveIndex, 0u);
  ASSERT_EQ(First().editIndex, 1u);
  EXPECT_EQ(ProseText(), u"The edit words.");

  Type(" More");
  Type(" and more.");
  EXPECT_TRUE(pane->SyncPending());
  EXPECT_EQ(First().versions[1].text.str(), u"The edit words.");  // nothing yet: 150 ms after the last key
  ASSERT_TRUE(testsupport::WaitUntil("the prose editor's text reaches the book",
                                     [this] { return !pane->SyncPending(); }));
  EXPECT_EQ(First().versions[1].text.str(), u"The edit words. More and more.");
  EXPECT_EQ(First().versions[0].text.str(), u"The live words.");  // never the live version
  Type(" Again.");
  pane->FlushPendingEditorSync();  // what the view does before a command
  EXPECT_EQ(First().versions[1].text.str(), u"The edit words. More and more. Again.");

  const size_t steps = doc.UndoSteps().size();
  ASSERT_TRUE(doc.Undo());  // the whole burst, over three writes, is one step
  EXPECT_EQ(doc.UndoSteps().size(), steps);
  EXPECT_EQ(First().versions[1].text.str(), u"The edit words.");
  EXPECT_EQ(ProseText(), u"The edit words.");

  // Another block empties the editor's own undo history.
  Type(" x");
  doc.SelectBlock(secondId);
  EXPECT_EQ(ProseText(), u"Another block.");
  EXPECT_FALSE(pane->Prose()->editor->CanUndo());
  EXPECT_EQ(First().versions[1].text.str(), u"The edit words. x");  // flushed before the switch
}

TEST_F(RightPaneTest, VersionStripRunsTheDocumentsOperations) {
  ::ui::ButtonRendererWnd* nav = pane->Strip(kVersionNavStrip);
  EXPECT_EQ(Button(kVersionTabStrip, kButtonLiveTab).spec.label, u"  Editing Live Version 1  ");
  EXPECT_FALSE(Button(kVersionNavStrip, kButtonMergeVersions).spec.enabled);
  EXPECT_FALSE(Button(kDeleteStrip, kButtonDelete).spec.enabled);
  EXPECT_FALSE(Button(kMarkStrip, kButtonSetLive).spec.enabled);

  // New Version with Sync off: a new edit version, the live one stays.
  PressStripButton(nav, kButtonNewVersion);
  ASSERT_EQ(First().versions.size(), 2u);
  EXPECT_EQ(First().editIndex, 1u);
  EXPECT_EQ(First().liveIndex, 0u);
  EXPECT_EQ(Button(kVersionTabStrip, kButtonLiveTab).spec.label, u"  Live Version 1  ");
  const ::ui::StripButton& editTab = Button(kVersionTabStrip, kButtonEditTab);
  EXPECT_TRUE(editTab.spec.visible);
  EXPECT_EQ(editTab.spec.label, u"  Edit Version 2  ");
  EXPECT_EQ(editTab.spec.fill, VersionColour(1));
  EXPECT_EQ(Button(kVersionNavStrip, kButtonPosition).spec.label, u" 2/2 ");
  EXPECT_EQ(Button(kVersionNavStrip, kButtonNewVersion).spec.label, u"Add Version 3");
  EXPECT_TRUE(Button(kVersionNavStrip, kButtonMergeVersions).spec.enabled);

  // Grade and colour mark: one step each; the same mark again records nothing.
  size_t steps = doc.UndoSteps().size();
  pane->OnGradeStripClick(kFirstGradeItem + 4);
  pane->OnGradeStripClick(kFirstMarkItem + 2);
  pane->OnGradeStripClick(kFirstMarkItem + 2);
  EXPECT_EQ(doc.UndoSteps().size(), steps + 2);
  EXPECT_EQ(First().versions[1].grade, 4);
  EXPECT_EQ(First().versions[1].colour, ColourMarkValue(2));
  EXPECT_EQ(pane->Strip(kMarkStrip)->GetChoiceIndex(kButtonGrade), 4);
  EXPECT_EQ(Button(kMarkStrip, kButtonMarks).spec.colorIndex, 2);

  // Set Live, then Del of the edit version.
  PressStripButton(pane->Strip(kMarkStrip), kButtonSetLive);
  EXPECT_EQ(First().liveIndex, 1u);
  EXPECT_EQ(Button(kVersionTabStrip, kButtonLiveTab).spec.label, u"  Editing Live Version 2  ");
  EXPECT_FALSE(Button(kVersionTabStrip, kButtonEditTab).spec.visible);
  PressStripButton(pane->Strip(kDeleteStrip), kButtonDelete);
  EXPECT_EQ(First().versions.size(), 1u);
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(First().versions.size(), 2u);

  // Merge Versions asks the view.
  int merges = 0;
  pane->onMergeVersions = [&] { ++merges; };
  PressStripButton(nav, kButtonMergeVersions);
  EXPECT_EQ(merges, 1);
}

TEST_F(RightPaneTest, NavigationAndSyncMoveTheVersions) {
  doc.AddVersion(firstId, u"Second.");
  doc.AddVersion(firstId, u"Third.");
  ASSERT_EQ(First().editIndex, 2u);
  ::ui::ButtonRendererWnd* nav = pane->Strip(kVersionNavStrip);
  EXPECT_FALSE(Button(kVersionNavStrip, kButtonNext).spec.enabled);
  PressStripButton(nav, kButtonPrevious);
  EXPECT_EQ(First().editIndex, 1u);
  EXPECT_EQ(First().liveIndex, 0u);  // Sync is off: only the edit version moves
  EXPECT_EQ(ProseText(), u"Second.");
  EXPECT_EQ(Button(kVersionNavStrip, kButtonPosition).spec.label, u" 2/3 ");
  PressStripButton(nav, kButtonNext);
  EXPECT_EQ(ProseText(), u"Third.");

  // Switching Sync on makes the edit version live at once and is kept.
  PressStripButton(nav, kButtonSyncLiveAndEdit);
  EXPECT_EQ(settings->GetInt(u"View", u"AutoSelectVariation", 0), 1);
  EXPECT_TRUE(Button(kVersionNavStrip, kButtonSyncLiveAndEdit).spec.checked);
  EXPECT_EQ(First().liveIndex, 2u);
  PressStripButton(nav, kButtonPrevious);
  EXPECT_EQ(First().liveIndex, 1u);  // and the live version follows
}

TEST_F(RightPaneTest, ProseContextMenuActsOnTheEditor) {
  wxStyledTextCtrl* editor = pane->Prose()->editor;
  editor->SetSelection(0, 0);
  bool undoEnabled = true;
  testsupport::PopupMenuWatcher watcher(pane, [&](wxMenu& menu) {
    undoEnabled = menu.IsEnabled(menu.FindItem("Undo"));
    menu.SendEvent(menu.FindItem("Select All"));
  });
  wxContextMenuEvent event(wxEVT_CONTEXT_MENU, editor->GetId(), wxDefaultPosition);
  event.SetEventObject(editor);
  editor->GetEventHandler()->ProcessEvent(event);
  EXPECT_EQ(watcher.opened, 1);
  EXPECT_FALSE(undoEnabled);
  EXPECT_EQ(editor->GetSelectionStart(), 0);
  EXPECT_EQ(editor->GetSelectionEnd(), editor->GetLength());
}

TEST_F(RightPaneTest, MarkdownOperationsAreOneEditorUndoEach) {
  wxStyledTextCtrl* editor = pane->Prose()->editor;
  editor->SetSelection(4, 8);  // "live"
  ASSERT_TRUE(pane->WrapSelectionWithMarkup("**"));
  EXPECT_EQ(ProseText(), u"The **live** words.");
  EXPECT_EQ(editor->GetSelectedText(), "live");
  ASSERT_TRUE(pane->ApplyHeadingMarkup(2));
  EXPECT_EQ(ProseText(), u"## The **live** words.");
  editor->Undo();
  EXPECT_EQ(ProseText(), u"The **live** words.");
  editor->Undo();
  EXPECT_EQ(ProseText(), u"The live words.");
  ASSERT_TRUE(testsupport::WaitUntil("the prose editor's text reaches the book",
                                     [this] { return !pane->SyncPending(); }));
  EXPECT_EQ(First().versions[0].text.str(), u"The live words.");

  // A picture block leaves nothing to edit.
  doc.book.blocks.push_back(doc.NewPictureBlock({}, 0, 0));
  doc.SelectBlock(doc.book.blocks.back().id);
  EXPECT_EQ(pane->CurrentBlockId(), doc.book.blocks.back().id);
  EXPECT_EQ(pane->CurrentVersionId(), 0u);
  EXPECT_FALSE(pane->WrapSelectionWithMarkup("**"));
  EXPECT_EQ(ProseText(), u"");
}

TEST_F(RightPaneTest, RewriteLayoutShowsThePromptAndResultEditors) {
  EXPECT_FALSE(pane->PromptEditor()->IsShown());
  const wxRect writeProse = pane->Prose()->GetRect();
  pane->SetPaneMode(kRewriteLayout);
  EXPECT_TRUE(pane->PromptEditor()->IsShown());
  EXPECT_TRUE(pane->ResultEditor()->IsShown());
  EXPECT_LT(pane->Prose()->GetRect().height, writeProse.height);
  EXPECT_GT(pane->PromptEditor()->GetRect().y, pane->Prose()->GetRect().GetBottom());
  EXPECT_FALSE(::ui::GetEditorText(pane->PromptEditor()).empty() && !pane->applicationRewritePrompt.empty());

  // The prompt options write the book's switches.
  doc.SetModifiedFlag(false);
  ::ui::ButtonRendererWnd* options = pane->Strip(kPromptOptionStrip);
  PressStripButton(options, kButtonLore);
  EXPECT_TRUE(doc.book.includeLore);
  EXPECT_TRUE(doc.IsModified());
  pane->SetPaneMode(kWriteLayout);
  EXPECT_FALSE(pane->PromptEditor()->IsShown());
  EXPECT_EQ(pane->Prose()->GetRect(), writeProse);
}

TEST_F(RightPaneTest, TableSizePopupReportsRowsAndColumns) {
  std::pair<int, int> chosen{0, 0};
  int calls = 0;
  ShowTableSizePopup(pane, pane->GetScreenPosition(), pane->Palette(), [&](int rows, int columns) {
    chosen = {rows, columns};
    ++calls;
  });
  wxWindow* popup = OpenTableSizePopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetClientSize(), wxSize(181, 201));
  // The third row, fifth column: 8 + 4 × 21 + 2 across, 8 + 2 × 21 + 2 down.
  SendMouse(popup, wxEVT_LEFT_UP, wxPoint(94, 52));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(chosen, (std::pair<int, int>{3, 5}));
  EXPECT_EQ(OpenTableSizePopup(), nullptr);

  ShowTableSizePopup(pane, pane->GetScreenPosition(), pane->Palette(), [&](int, int) { ++calls; });
  SendMouse(OpenTableSizePopup(), wxEVT_LEFT_UP, wxPoint(90, 190));  // the label: closes without a choice
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(OpenTableSizePopup(), nullptr);

  ASSERT_TRUE(pane->InsertMarkdownTable(chosen.first, chosen.second));
  EXPECT_EQ(pane->Prose()->editor->GetSelectedText(), "Header 1");
}

}  // namespace
}  // namespace assistant::ui
