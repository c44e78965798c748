// The synonym popup from a prose editor: the word at the caret opens it
// with the synonyms of its first sense, the arrows and Enter pick one, the
// word is replaced with its capitals as one undo step, Esc closes without
// a change; pictures of the popup in a light and a dark theme.
#include "language/ui/SynonymPopupWnd.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "document/BrindlecastDoc.h"
#include "language/ThesaurusSession.h"
#include "language/ui/ProseSynonymTools.h"
#include "tests/language/DictionaryFixture.h"
#include "tests/support/PopupMenus.h"
#include "tests/support/WxTestSupport.h"
#include "ui/MenuIds.h"
#include "ui/ProseEditor.h"
#include "ui/ThemedScintillaCtrl.h"

// Last: X11's macros (None, Bool) would clash with the headers above.
#include <gdk/gdkx.h>

namespace language::ui {
namespace {

namespace fs = std::filesystem;

class SynonymPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteDictionary(folder / "en_thesaurus.dic",
                             {{"quick", kEntryAdjective, "fast, rapid, swift, speedy, brisk, nimble, hasty"},
                              {"quick", kEntryNoun, "core, heart"},
                              {"quick", kEntryAntonym, "slow"}});
    session.LoadThesaurus(folder.Path());
    BookBlock block = doc.NewTextBlock(u"The Quick fox ran.", {});
    blockId = block.id;
    versionId = block.versions[0].id;
    doc.book.blocks.push_back(std::move(block));
    frame = new wxFrame(nullptr, wxID_ANY, "popup", wxPoint(0, 0), wxSize(640, 300));
    editor = new ::ui::CThemedScintillaCtrl(frame, wxID_ANY);
    editor->ConfigureForProse(16);
    testsupport::ShowOnScreen(*frame);
    testsupport::WaitUntil("the editor is sized", [this] { return editor->GetClientSize().x > 0; });
    // A window manager activates a new window once it has mapped it; the
    // popup shown before that would lose the activation to it.
    frame->Raise();
    testsupport::WaitUntil("the frame is activated", [this] { return frame->IsActive(); });
    ::ui::SetEditorText(editor, u"The Quick fox ran.");
    tools = std::make_unique<ProseSynonymTools>(*editor->editor, &session);
    tools->SetShown(&doc, blockId, versionId);
  }
  void TearDown() override {
    tools.reset();
    testsupport::DestroyAndWait(frame);
  }

  testing::TempFolder folder;
  ThesaurusSession session;
  CBrindlecastDoc doc;
  uint32_t blockId = 0;
  uint32_t versionId = 0;
  wxFrame* frame = nullptr;
  ::ui::CThemedScintillaCtrl* editor = nullptr;
  std::unique_ptr<ProseSynonymTools> tools;
};

TEST_F(SynonymPopupTest, ArrowsAndEnterReplaceTheWordWithItsCase) {
  editor->editor->GotoPos(6);
  ASSERT_TRUE(tools->ShowSynonymsAtCaret());
  CSynonymPopupWnd& popup = tools->Popup();
  ASSERT_TRUE(popup.IsShown());
  EXPECT_EQ(popup.Result().word, "Quick");
  EXPECT_EQ(popup.Result().senses.size(), 3u);
  EXPECT_EQ(popup.Layout().rows, 7);
  // The popup opens under the word.
  EXPECT_GE(popup.Window()->GetPosition().y, popup.Anchor().GetBottom());
  popup.PressKey(WXK_DOWN);
  popup.PressKey(WXK_RIGHT);
  EXPECT_EQ(popup.Selection(), 1);
  popup.PressKey(WXK_RETURN);
  EXPECT_FALSE(popup.IsShown());
  EXPECT_EQ(::ui::GetEditorText(editor), u"The Rapid fox ran.");
  editor->editor->Undo();
  EXPECT_EQ(::ui::GetEditorText(editor), u"The Quick fox ran.");

  ASSERT_TRUE(tools->ShowSynonymsAtCaret());
  popup.PressKey(WXK_DOWN);
  popup.PressKey(WXK_ESCAPE);
  EXPECT_FALSE(popup.IsShown());
  EXPECT_EQ(::ui::GetEditorText(editor), u"The Quick fox ran.");
  EXPECT_FALSE(tools->Captured().valid);
}

TEST_F(SynonymPopupTest, AWordNoLongerThereIsNotReplaced) {
  editor->editor->GotoPos(6);
  ASSERT_TRUE(tools->ShowSynonymsAtCaret());
  editor->editor->SetTargetStart(4);
  editor->editor->SetTargetEnd(9);
  editor->editor->ReplaceTarget("Slow");
  tools->Popup().PressKey(WXK_DOWN);
  tools->Popup().PressKey(WXK_RETURN);
  EXPECT_EQ(::ui::GetEditorText(editor), u"The Slow fox ran.");
}

TEST_F(SynonymPopupTest, MenuItemsFollowTheWordUnderTheMouse) {
  CapturedWord opened;
  tools->onOpenThesaurusPane = [&](const CapturedWord& word) { opened = word; };
  wxMenu menu;
  tools->AppendMenuItems(menu, 6);
  ASSERT_NE(menu.FindItem(::ui::MenuId(kCmdThesaurus)), nullptr);
  EXPECT_TRUE(menu.IsEnabled(::ui::MenuId(kCmdThesaurus)));
  EXPECT_TRUE(tools->RunMenuCommand(kCmdThesaurus));
  EXPECT_TRUE(opened.valid);
  EXPECT_EQ(opened.word, "Quick");
  EXPECT_EQ(opened.start, 4);
  EXPECT_EQ(opened.end, 9);
  EXPECT_EQ(opened.sentence, "The Quick fox ran.");
  // Between words there is nothing to look up: the items are greyed.
  wxMenu none;
  editor->editor->SetEmptySelection(0);
  tools->AppendMenuItems(none, 18);
  EXPECT_FALSE(none.IsEnabled(::ui::MenuId(kCmdSynonym)));
  EXPECT_FALSE(tools->RunMenuCommand(32900));  // not one of its commands
}

// Activates `window` as a click into it does: a window manager honours an
// activation with the time of the user's action and ignores a bare raise,
// and without one the window takes the focus at once.
void ActivateAsAClickWould(wxTopLevelWindow& window) {
  GdkWindow* shown = gtk_widget_get_window(window.GetHandle());
  ASSERT_NE(shown, nullptr);
  gtk_window_present_with_time(GTK_WINDOW(window.GetHandle()), gdk_x11_get_server_time(shown));
}

// The popup's client window, which holds the keyboard focus while it is shown.
wxWindow* PopupCanvas(CSynonymPopupWnd& popup) { return popup.Window()->GetChildren().front(); }

void SendFocusLost(CSynonymPopupWnd& popup, wxWindow* to) {
  wxFocusEvent event(wxEVT_KILL_FOCUS);
  event.SetWindow(to);
  PopupCanvas(popup)->GetEventHandler()->ProcessEvent(event);
  testsupport::PumpUntilIdle();  // where the focus went is looked at later
}

TEST_F(SynonymPopupTest, AnotherWindowActivatedClosesThePopupWithoutAChoice) {
  CSynonymPopupWnd& popup = tools->Popup();
  int closed = 0;
  const auto ownerClosed = popup.onClosed;
  popup.onClosed = [&] { ++closed; ownerClosed(); };
  editor->editor->GotoPos(6);
  ASSERT_TRUE(tools->ShowSynonymsAtCaret());
  ASSERT_TRUE(testsupport::WaitUntil("the popup is activated", [&] { return popup.Window()->IsActive(); }));
  popup.PressKey(WXK_DOWN);
  // The user clicks back into the editor's window: the X server moves the
  // activation, and the popup closes once, leaving the word as it was.
  ActivateAsAClickWould(*frame);
  editor->editor->SetFocus();
  EXPECT_TRUE(testsupport::WaitUntil("the popup closes", [&] { return !popup.IsShown(); }));
  // The focus and activation reports of the same move follow.
  ASSERT_TRUE(testsupport::SyncWithDisplay());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(::ui::GetEditorText(editor), u"The Quick fox ran.");
  EXPECT_FALSE(tools->Captured().valid);
}

TEST_F(SynonymPopupTest, ADeactivationFromBeforeTheShowDoesNotCloseIt) {
  CSynonymPopupWnd& popup = tools->Popup();
  editor->editor->GotoPos(6);
  // Esc hides the popup; the X server's report that it lost the activation
  // arrives after it was shown again, as it does when the user opens it
  // twice in a row.
  ASSERT_TRUE(tools->ShowSynonymsAtCaret());
  ASSERT_TRUE(testsupport::WaitUntil("the popup is activated", [&] { return popup.Window()->IsActive(); }));
  popup.PressKey(WXK_ESCAPE);
  ASSERT_TRUE(tools->ShowSynonymsAtCaret());
  ASSERT_TRUE(testsupport::SyncWithDisplay());  // the reports of the hide and the show
  EXPECT_TRUE(popup.IsShown());
  wxActivateEvent stale(wxEVT_ACTIVATE, false);
  popup.Window()->GetEventHandler()->ProcessEvent(stale);
  EXPECT_TRUE(popup.IsShown());
}

TEST_F(SynonymPopupTest, TheProgramDeactivatedClosesOnlyAPopupThatActivatesOnShow) {
  CSynonymPopupWnd& popup = tools->Popup();
  int closed = 0;
  popup.onClosed = [&] { ++closed; };
  const struct {
    bool activateOnShow;
    bool shown;
    int closes;
  } cases[] = {
      {true, true, 1},
      {false, true, 0},
      {true, false, 0},  // a hidden popup says nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "activate on show " << c.activateOnShow << ", shown " << c.shown);
    popup.SetActivateOnShow(c.activateOnShow);
    editor->editor->GotoPos(6);
    ASSERT_TRUE(tools->ShowSynonymsAtCaret());
    // The show's own activation is over before the program is deactivated.
    if (c.activateOnShow) {
      ASSERT_TRUE(testsupport::WaitUntil("the popup is activated", [&] { return popup.Window()->IsActive(); }));
    } else {
      ASSERT_TRUE(testsupport::WaitUntil("the popup is on the screen",
                                         [&] { return testsupport::IsOnScreen(*popup.Window()); }));
    }
    ASSERT_TRUE(testsupport::SyncWithDisplay());
    if (!c.shown) popup.Hide();
    closed = 0;
    wxTheApp->SetActive(false, nullptr);  // the user switched to another program
    ASSERT_TRUE(testsupport::PumpUntilIdle());
    EXPECT_EQ(closed, c.closes);
    EXPECT_EQ(popup.IsShown(), c.shown && c.closes == 0);
    wxTheApp->SetActive(true, nullptr);
    popup.Hide();
    // The reports of this hide reach the program before the next show.
    ASSERT_TRUE(testsupport::SyncWithDisplay());
  }
}

TEST_F(SynonymPopupTest, WithoutActivationTheFocusMovingToTheEditorClosesIt) {
  CSynonymPopupWnd& popup = tools->Popup();
  int closed = 0;
  popup.onClosed = [&] { ++closed; };
  popup.SetActivateOnShow(false);
  editor->editor->GotoPos(6);
  ASSERT_TRUE(tools->ShowSynonymsAtCaret());
  // The user clicks into the popup once it is on the screen (a window
  // manager does not activate it on its own); the focus moving inside the
  // popup's window closes nothing.
  ASSERT_TRUE(testsupport::WaitUntil("the popup is on the screen",
                                     [&] { return testsupport::IsOnScreen(*popup.Window()); }));
  ActivateAsAClickWould(*popup.Window());
  ASSERT_TRUE(testsupport::WaitUntil("the popup takes the focus",
                                     [&] { return wxWindow::FindFocus() == PopupCanvas(popup); }));
  SendFocusLost(popup, popup.Window());
  EXPECT_TRUE(popup.IsShown());
  // The focus it had going to another of the program's windows closes it.
  ActivateAsAClickWould(*frame);
  editor->editor->SetFocus();
  EXPECT_TRUE(testsupport::WaitUntil("the popup closes", [&] { return !popup.IsShown(); }));
  ASSERT_TRUE(testsupport::SyncWithDisplay());  // the focus reports of the same move
  EXPECT_EQ(closed, 1);
}

// Closed without a choice, the popup gives the focus back to the editor
// only when nothing else of the program took it: not when the user clicked
// into another control, but when the view itself holds it.
TEST_F(SynonymPopupTest, AClosedPopupLeavesTheFocusWhereTheUserPutIt) {
  auto* other = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 260), wxSize(200, 30));
  auto* view = new wxPanel(frame, wxID_ANY, wxPoint(220, 260), wxSize(100, 30));
  tools->view = view;
  CSynonymPopupWnd& popup = tools->Popup();
  struct Case {
    wxWindow* clicked;
    wxWindow* focused;  // where the focus is once the popup closed
  };
  for (const Case& c : {Case{other, other}, Case{view, editor->editor}}) {
    editor->editor->GotoPos(6);
    ASSERT_TRUE(tools->ShowSynonymsAtCaret());
    ASSERT_TRUE(testsupport::WaitUntil("the popup is activated", [&] { return popup.Window()->IsActive(); }));
    ActivateAsAClickWould(*frame);
    c.clicked->SetFocus();
    ASSERT_TRUE(testsupport::WaitUntil("the popup closes", [&] { return !popup.IsShown(); }));
    ASSERT_TRUE(testsupport::SyncWithDisplay());
    EXPECT_TRUE(testsupport::WaitUntil("the focus settles", [&] { return wxWindow::FindFocus() == c.focused; }));
    EXPECT_FALSE(tools->Captured().valid);
  }
}

// Ctrl+wheel in the popup zooms the editor too, and the popup moves with the
// word it belongs to.
TEST_F(SynonymPopupTest, ZoomingFromThePopupKeepsItUnderTheWord) {
  editor->editor->SetZoom(0);
  editor->editor->GotoPos(6);
  ASSERT_TRUE(tools->ShowSynonymsAtCaret());
  CSynonymPopupWnd& popup = tools->Popup();
  const wxRect before = popup.Anchor();
  for (int step = 0; step < 4; ++step) {
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetControlDown(true);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    PopupCanvas(popup)->GetEventHandler()->ProcessEvent(wheel);
  }
  EXPECT_EQ(editor->editor->GetZoom(), 4);
  // The word's box, measured afresh in the zoomed editor.
  const wxPoint start = editor->editor->PointFromPosition(4);
  const wxPoint end = editor->editor->PointFromPosition(9);
  const wxPoint screen = editor->editor->ClientToScreen(start);
  const wxRect word(screen.x, screen.y, end.x - start.x, editor->editor->TextHeight(0));
  EXPECT_GT(word.width, before.width);
  EXPECT_EQ(popup.Anchor(), word);
  EXPECT_GE(popup.Window()->GetPosition().y, word.GetBottom());
  popup.Hide();
}

TEST_F(SynonymPopupTest, PicturesOfThePopup) {
  // The synonyms of "Quick", and for "fox", which the dictionary lacks, the
  // "not found" message in italics.
  const struct {
    ::ui::ThemeIndex theme;
    int caret;
    const char* name;
  } pictures[] = {{::ui::kThemeCream, 6, "synonym-popup-light.png"},
                  {::ui::kThemeDarkSteel, 6, "synonym-popup-dark.png"},
                  {::ui::kThemeCream, 11, "synonym-popup-not-found-light.png"},
                  {::ui::kThemeDarkSteel, 11, "synonym-popup-not-found-dark.png"}};
  for (const auto& picture : pictures) {
    ::ui::ApplyEditorTheme(editor, ::ui::GetThemePalette(picture.theme), picture.theme);
    tools->Popup().SetColours(SynonymPopupColoursFor(picture.theme, ::ui::GetThemePalette(picture.theme)));
    editor->editor->GotoPos(picture.caret);
    ASSERT_TRUE(tools->ShowSynonymsAtCaret());
    tools->Popup().PressKey(WXK_DOWN);
    wxWindow& shown = *tools->Popup().Window();
    ASSERT_TRUE(testsupport::WaitUntil("the popup is on the screen", [&] { return testsupport::IsOnScreen(shown); }));
    ASSERT_TRUE(testsupport::RepaintAndWait(*frame, "the editor's frame"));
    ASSERT_TRUE(testsupport::RepaintAndWait(shown, "the synonym popup"));
    EXPECT_TRUE(tools->Popup().IsShown()) << picture.name;
    if (picture.caret == 11) {
      EXPECT_FALSE(tools->Popup().Result().message.empty());
    }
    wxRect area = frame->GetScreenRect();
    area.Union(tools->Popup().Window()->GetScreenRect());
    testsupport::WriteScreen(area, fs::path(QUILLFERN_ARTIFACTS_DIR) / picture.name);
    tools->Popup().PressKey(WXK_ESCAPE);
  }
}

}  // namespace
}  // namespace language::ui
