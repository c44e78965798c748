// The editing pane in the main window, driven as a writer would: select a
// block, type, Undo once; make a version, grade it, set it live and merge
// two versions through the merge pane; switch layouts from the tabs; and
// pictures of both layouts in a light and a dark theme.
#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/stc/stc.h>

#include <filesystem>
#include <functional>

#include "agents/AgentRecipeEdits.h"
#include "app/ui/AgentRecipePane.h"
#include "app/ui/CommandIds.h"
#include "app/ui/CommandTable.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "assistant/ui/RightPane.h"
#include "assistant/ui/RightPaneTabStrip.h"
#include "blockview/ui/BlockPane.h"
#include "blockview/ui/MergePane.h"
#include "llm/ui/PromptFlowEditorPane.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "platform/Dpi.h"
#include "platform/TextConvert.h"
#include "script/ui/ScriptRunnerPane.h"
#include "tests/app_ui/CommandWindow.h"
#include "tests/app_ui/ShellFixtures.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/Color.h"
#include "ui/DpiScale.h"
#include "ui/MenuIds.h"
#include "ui/ProseEditor.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/ToolbarHostWnd.h"

using namespace appui;
namespace fs = std::filesystem;

namespace {

void SendMouse(wxWindow* window, wxEventType type, wxPoint at) {
  wxMouseEvent event(type);
  event.SetEventObject(window);
  event.SetId(window->GetId());
  event.SetPosition(at);
  window->GetEventHandler()->ProcessEvent(event);
}

void Click(wxWindow* window, wxPoint at) {
  SendMouse(window, wxEVT_MOTION, at);
  SendMouse(window, wxEVT_LEFT_DOWN, at);
  SendMouse(window, wxEVT_LEFT_UP, at);
}

void PressStripButton(::ui::ButtonRendererWnd* strip, int id) {
  // The strip places its buttons as it paints.
  ASSERT_TRUE(testsupport::PumpUntilPainted(*strip)) << "the strip never painted its buttons";
  const ::ui::StripButton* button = strip->renderer.Find(id);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->spec.visible && button->spec.enabled && !button->rect.IsEmpty()) << id;
  Click(strip, wxPoint((button->rect.left + button->rect.right) / 2, (button->rect.top + button->rect.bottom) / 2));
}

// The index of `tab` among the strip's tabs, -1 when it is not shown.
int TabIndex(assistant::ui::CRightPaneTabStrip* strip, righttabs::Tab tab) {
  for (size_t i = 0; i < strip->Tabs().size(); ++i)
    if (strip->Tabs()[i].tab == tab) return static_cast<int>(i);
  return -1;
}

void ClickTab(assistant::ui::CRightPaneTabStrip* strip, righttabs::Tab tab) {
  const int index = TabIndex(strip, tab);
  ASSERT_GE(index, 0);
  const ::ui::Rect r = strip->SlotRect(static_cast<size_t>(index));
  Click(strip, wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

// The main window on three paragraphs, the second selected.
class RightPaneFlow : public testsupport::CommandWindow {
 public:
  RightPaneFlow()
      : testsupport::CommandWindow({u"The Orchard", u"It was late in the year when the apples fell.",
                                    u"Nobody picked them up. Nobody wanted to."},
                                   1, wxSize(1200, 800)) {
    ShowBook();
  }
  assistant::ui::CRightPane* Pane() { return frame->View()->RightPane(); }
};

TEST(RightPaneFlowTest, TypeThenUndoOnceRemovesTheBurst) {
  RightPaneFlow w;
  w.Doc().SelectBlock(w.Block(2).id);
  wxStyledTextCtrl* editor = w.Pane()->Prose()->editor;
  EXPECT_EQ(editor->GetText(), "Nobody picked them up. Nobody wanted to.");
  editor->SetFocus();
  editor->GotoPos(editor->GetLength());
  for (const char* word : {" They", " rotted", " slowly."}) editor->AddText(word);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !w.Pane()->SyncPending(); }, testsupport::kEventWait))
      << "the typing never reached the document";
  EXPECT_EQ(w.Block(2).LiveVersion()->text.str(), u"Nobody picked them up. Nobody wanted to. They rotted slowly.");
  // The block view has the focus, so Undo is the document's: the whole burst.
  w.frame->View()->BlockPane()->SetFocus();
  w.Run(kCmdEditUndo);
  EXPECT_EQ(w.Block(2).LiveVersion()->text.str(), u"Nobody picked them up. Nobody wanted to.");
  EXPECT_EQ(editor->GetText(), "Nobody picked them up. Nobody wanted to.");
  w.Run(kCmdEditRedo);
  EXPECT_EQ(w.Block(2).LiveVersion()->text.str(), u"Nobody picked them up. Nobody wanted to. They rotted slowly.");
}

TEST(RightPaneFlowTest, NewVersionGradeSetLiveAndMergeThroughTheMergePane) {
  RightPaneFlow w;
  w.home.settings->WriteInt(u"View", u"AutoSelectVariation", 0);
  assistant::ui::CRightPane* pane = w.Pane();
  const uint32_t id = w.Block(1).id;
  PressStripButton(pane->Strip(assistant::ui::kVersionNavStrip), assistant::ui::kButtonNewVersion);
  ASSERT_EQ(w.Block(1).versions.size(), 2u);
  EXPECT_EQ(w.Block(1).editIndex, 1u);
  EXPECT_EQ(w.Block(1).liveIndex, 0u);

  // Write in the new version; the live text the block view shows stays.
  wxStyledTextCtrl* editor = pane->Prose()->editor;
  editor->SetText("It was late in the year when the red apples fell.");
  w.frame->View()->FlushPendingTyping();
  EXPECT_EQ(w.Block(1).versions[1].text.str(), u"It was late in the year when the red apples fell.");
  EXPECT_EQ(w.Block(1).LiveVersion()->text.str(), u"It was late in the year when the apples fell.");

  pane->OnGradeStripClick(assistant::ui::kFirstGradeItem + 5);
  EXPECT_EQ(w.Block(1).versions[1].grade, 5);
  PressStripButton(pane->Strip(assistant::ui::kMarkStrip), assistant::ui::kButtonSetLive);
  EXPECT_EQ(w.Block(1).liveIndex, 1u);

  // Merge Versions: the merge pane takes the right side with the other
  // version, and its closable tab shows.
  PressStripButton(pane->Strip(assistant::ui::kVersionNavStrip), assistant::ui::kButtonMergeVersions);
  CBrindlecastView* view = w.frame->View();
  ASSERT_EQ(view->RightMode(), assistant::kModeMerge);
  EXPECT_FALSE(pane->IsShown());
  blockview::ui::CMergePane* merge = view->MergePane();
  EXPECT_TRUE(merge->IsShown());
  EXPECT_EQ(merge->BlockId(), id);
  EXPECT_EQ(merge->OtherVersionIndex(), 0);
  ASSERT_GE(TabIndex(view->TabStrip(), righttabs::kEditor), 0);
  EXPECT_TRUE(view->TabStrip()->Tabs().back().closable);

  merge->SetAllAccepted(true);  // take the first version's words
  merge->CommitMerge(true);
  EXPECT_EQ(view->RightMode(), assistant::kModeEditing);
  EXPECT_TRUE(pane->IsShown());
  ASSERT_EQ(w.Block(1).versions.size(), 3u);
  EXPECT_EQ(w.Block(1).versions[2].text.str(), u"It was late in the year when the apples fell.");
  EXPECT_EQ(TabIndex(view->TabStrip(), righttabs::kEditor), -1);
  EXPECT_EQ(::ui::GetEditorText(pane->Prose()), w.Block(1).versions[w.Block(1).editIndex].text.str());
}

TEST(RightPaneFlowTest, TabsSwitchTheLayoutAndCloseTheMergePane) {
  RightPaneFlow w;
  CBrindlecastView* view = w.frame->View();
  assistant::ui::CRightPaneTabStrip* tabs = view->TabStrip();
  // Only the tabs whose panes exist: Write, AI Rewrite, Agent, Script, Chat and Thesaurus.
  ASSERT_EQ(tabs->Tabs().size(), 6u);
  EXPECT_EQ(tabs->Tabs()[2].tab, righttabs::kAgent);
  EXPECT_EQ(tabs->Tabs()[3].tab, righttabs::kScript);
  EXPECT_EQ(tabs->Tabs()[4].tab, righttabs::kChat);
  EXPECT_EQ(tabs->Tabs()[5].tab, righttabs::kThesaurus);
  EXPECT_EQ(tabs->State().activeTab, righttabs::kWrite);
  // The Script tab shows the script pane; its Close returns to the editing pane.
  ClickTab(tabs, righttabs::kScript);
  EXPECT_EQ(view->RightMode(), assistant::kModeScript);
  EXPECT_TRUE(view->ScriptPane()->IsShown());
  EXPECT_EQ(tabs->State().activeTab, righttabs::kScript);
  // Settings > Live Script Analysis switches the analysis and keeps the choice.
  w.Run(kCmdLiveScriptAnalysis);
  EXPECT_EQ(w.home.settings->GetInt(u"Script", u"LiveAnalysis", 1), 0);
  w.Run(kCmdLiveScriptAnalysis);
  EXPECT_EQ(w.home.settings->GetInt(u"Script", u"LiveAnalysis", 0), 1);
  view->ScriptPane()->OnButton(script::ui::CScriptRunnerPane::kClose);
  EXPECT_EQ(view->RightMode(), assistant::kModeEditing);
  EXPECT_FALSE(view->ScriptPane()->IsShown());
  ClickTab(tabs, righttabs::kRewrite);
  EXPECT_EQ(w.Pane()->PaneMode(), assistant::ui::kRewriteLayout);
  EXPECT_EQ(w.home.settings->GetInt(u"View", u"RightPaneLayout", 0), 1);
  EXPECT_EQ(tabs->State().activeTab, righttabs::kRewrite);
  EXPECT_TRUE(w.Pane()->PromptEditor()->IsShown());
  w.Run(kCmdTabWrite);
  EXPECT_EQ(w.Pane()->PaneMode(), assistant::ui::kWriteLayout);
  EXPECT_EQ(tabs->State().activeTab, righttabs::kWrite);
  ClickTab(tabs, righttabs::kChat);
  EXPECT_EQ(view->RightMode(), assistant::kModeChat);
  EXPECT_EQ(tabs->State().activeTab, righttabs::kChat);
  w.Run(kCmdTabWrite);
  EXPECT_EQ(view->RightMode(), assistant::kModeEditing);

  w.Doc().AddVersion(w.Block(1).id, u"It was late in the year.");
  ASSERT_TRUE(view->StartVersionMerge());
  const int editor = TabIndex(tabs, righttabs::kEditor);
  ASSERT_GE(editor, 0);
  const ::ui::Rect close = tabs->CloseBoxRect(static_cast<size_t>(editor));
  ASSERT_FALSE(close.IsEmpty());
  Click(tabs, wxPoint((close.left + close.right) / 2, (close.top + close.bottom) / 2));
  EXPECT_EQ(view->RightMode(), assistant::kModeEditing);
  EXPECT_FALSE(view->MergePane()->IsShown());
}

// A picture block added while another pane shows: whichever way that pane
// is left, the picture editor takes over with the new picture and its Image
// tab, never the editing pane on a picture block.
TEST(RightPaneFlowTest, LeavingAPaneWithAPictureBlockSelectedShowsThePictureEditor) {
  struct Route {
    const char* name;
    int command;
    int mode;
    std::function<void(CBrindlecastView&)> close;
  };
  const Route routes[] = {
      {"script pane's Close", kCmdTabScript, assistant::kModeScript,
       [](CBrindlecastView& view) { view.ScriptPane()->OnButton(script::ui::CScriptRunnerPane::kClose); }},
      {"agent pane's Close", kCmdTabAgent, assistant::kModeAgent,
       [](CBrindlecastView& view) { view.AgentPane()->OnButtonClick(static_cast<int>(agents::AgentPaneButton::Close)); }},
      {"prompt editor's Cancel", kCmdSystemPrompt, assistant::kModeSystemPrompt,
       [](CBrindlecastView& view) {
         view.PromptEditor()->OnButtonClick(llm::ui::CPromptFlowEditorPane::kCancelButton);
       }},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    RightPaneFlow w;
    CBrindlecastView* view = w.frame->View();
    w.Run(route.command);
    ASSERT_EQ(view->RightMode(), route.mode);
    w.Run(kCmdAddImageBlock);
    ASSERT_TRUE(w.Block(2).IsPicture());
    ASSERT_EQ(w.Doc().book.selectedBlockId, w.Block(2).id);
    ASSERT_EQ(view->RightMode(), route.mode);  // only the writing panes give way at once
    route.close(*view);
    EXPECT_EQ(view->RightMode(), assistant::kModePicture);
    EXPECT_TRUE(view->PictureEditor()->IsShown());
    EXPECT_FALSE(w.Pane()->IsShown());
    EXPECT_EQ(view->PictureEditor()->BlockId(), w.Block(2).id);
    EXPECT_EQ(view->TabStrip()->State().activeTab, righttabs::kImage);
    EXPECT_GE(TabIndex(view->TabStrip(), righttabs::kImage), 0);
  }
  // Closing a merge while a picture block is selected shows the picture
  // editor too.
  RightPaneFlow w;
  CBrindlecastView* view = w.frame->View();
  w.Doc().AddVersion(w.Block(1).id, u"It was late in the year.");
  ASSERT_TRUE(view->StartVersionMerge());
  w.Run(kCmdAddImageBlock);
  ASSERT_TRUE(w.Block(2).IsPicture());
  view->CloseMergePane();
  EXPECT_EQ(view->RightMode(), assistant::kModePicture);
  EXPECT_FALSE(view->MergePane()->IsShown());
  EXPECT_EQ(view->PictureEditor()->BlockId(), w.Block(2).id);
}

// With a picture block selected, an open editor's tab leaves the strip too
// narrow for the labels. Every tab but the editor's keeps its icon in the
// middle of its slot (Image its built-in picture), and a tab without its
// label shows its own caption as a tooltip while the pointer is over it.
// The Markdown toolbar sets its buttons closer than a toolbar's default: 4
// pixels beside each icon instead of 8, though no button is narrower than 28.
TEST(RightPaneFlowTest, MarkdownToolbarButtonsSitClose) {
  RightPaneFlow w;
  ::ui::CToolbarHostWnd* toolbar = w.Pane()->Toolbar();
  std::vector<::ui::ToolbarButtonSpec> specs;
  for (const auto& item : toolbar->Items()) specs.push_back(item.spec);
  // The same buttons in a toolbar with the default spacing.
  auto* spaced = new ::ui::CToolbarHostWnd(w.Pane(), wxID_ANY);
  spaced->iconFolder = toolbar->iconFolder;
  spaced->EnableIconInversion();
  spaced->SetHeight(30);
  spaced->SetSize(toolbar->GetSize());
  spaced->SetButtons(specs);
  const auto M = [](int v) { return ::ui::ScaleForDpi(v); };
  size_t buttons = 0;
  for (size_t i = 0; i < specs.size(); ++i) {
    if (specs[i].kind != ::ui::kToolbarPushButton || specs[i].button.iconName.empty()) continue;
    SCOPED_TRACE(platform::Utf16ToUtf8(specs[i].button.iconName));
    // With the default spacing a button is its icon and 8 pixels each side.
    const int icon = spaced->Items()[i].rect.Width() - 2 * M(8);
    ASSERT_GT(icon + 2 * M(8), M(28)) << "the icon was not loaded";
    EXPECT_EQ(toolbar->Items()[i].rect.Width(), std::max(M(28), icon + 2 * M(4)));
    ++buttons;
  }
  EXPECT_EQ(buttons, 14u);
  spaced->Destroy();
}

TEST(RightPaneFlowTest, EveryTabKeepsItsIconInTheNarrowStrip) {
  struct Route {
    const char* name;
    std::function<bool(RightPaneFlow&)> open;
  };
  const Route routes[] = {
      {"merge",
       [](RightPaneFlow& w) {
         w.Doc().AddVersion(w.Block(1).id, u"It was late in the year.");
         return w.frame->View()->StartVersionMerge();
       }},
      {"system-prompt",
       [](RightPaneFlow& w) {
         w.Run(kCmdSystemPrompt);
         return w.frame->View()->RightMode() == assistant::kModeSystemPrompt;
       }},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    RightPaneFlow w;
    ASSERT_TRUE(route.open(w));
    w.Run(kCmdAddImageBlock);
    ASSERT_TRUE(w.Block(2).IsPicture());
    assistant::ui::CRightPaneTabStrip& strip = *w.frame->View()->TabStrip();
    ASSERT_EQ(strip.State().activeTab, righttabs::kEditor);
    const int image = TabIndex(&strip, righttabs::kImage);
    ASSERT_GE(image, 0);
    ASSERT_FALSE(strip.Slots()[size_t(image)].labelShown) << "the strip is wide enough for every label";
    ASSERT_TRUE(testsupport::PumpUntilPainted(strip)) << "the strip never painted";
    const int box = ::ui::ScaleForDpi(18);
    for (size_t i = 0; i < strip.Tabs().size(); ++i) {
      const righttabs::Tab tab = strip.Tabs()[i].tab;
      const std::u16string caption = assistant::RightPaneTabName(tab, strip.State().editorKind);
      SCOPED_TRACE(platform::Utf16ToUtf8(caption));
      const assistant::RightPaneTabSlot& slot = strip.Slots()[i];
      if (!slot.visible) continue;
      EXPECT_EQ(strip.TooltipAt(int(i)), slot.labelShown ? u"" : caption);
      if (tab == righttabs::kEditor) continue;
      const ::ui::Rect r = strip.SlotRect(i);
      const int top = (r.top + r.bottom - box) / 2;
      const int left = slot.labelShown ? r.left + ::ui::ScaleForDpi(14) : (r.left + r.right - box) / 2;
      const ::ui::ColorRef back = testsupport::PaintedPixel(strip, r.left + ::ui::ScaleForDpi(4), top + box / 2);
      int inked = 0;
      for (int y = top; y < top + box; ++y)
        for (int x = left; x < left + box; ++x) inked += testsupport::PaintedPixel(strip, x, y) != back;
      EXPECT_GE(inked, box) << "no icon";
    }
    const ::ui::Rect r = strip.SlotRect(size_t(image));
    SendMouse(&strip, wxEVT_MOTION, wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(strip.GetToolTipText(), "Image");
    SendMouse(&strip, wxEVT_LEAVE_WINDOW, wxPoint(0, 0));
    EXPECT_EQ(strip.GetToolTipText(), "");
    EXPECT_TRUE(testsupport::WriteWindowPicture(
        *w.frame, fs::path(QUILLFERN_ARTIFACTS_DIR) / "right-pane" / (std::string("narrow-tabs-") + route.name + ".png")));
  }
}

TEST(RightPaneFlowTest, PicturesOfBothLayoutsInALightAndADarkTheme) {
  RightPaneFlow w;
  w.home.settings->WriteInt(u"View", u"AutoSelectVariation", 0);
  w.Doc().AddVersion(w.Block(1).id, u"It was late in the year when the red apples fell, one by one.");
  w.Doc().SetVersionGrade(w.Block(1).id, 3);
  w.Doc().SetVersionColourMark(w.Block(1).id, 0x5C8C36);
  const fs::path folder = fs::path(QUILLFERN_ARTIFACTS_DIR) / "right-pane";
  for (const auto& [theme, name] : {std::pair{kCmdThemeCream, "cream"}, std::pair{kCmdThemeMidnightUmeda, "midnight"}}) {
    w.Run(theme);
    for (const auto& [layout, layoutName] : {std::pair{kCmdTabWrite, "write"}, std::pair{kCmdTabRewrite, "rewrite"}}) {
      w.Run(layout);
      EXPECT_TRUE(testsupport::WriteWindowPicture(*w.frame, folder / (std::string(layoutName) + "-" + name + ".png")));
    }
  }
  EXPECT_TRUE(fs::exists(folder / "rewrite-midnight.png"));
}

// On a 1366 x 768 screen the main window is about 740 pixels high. There,
// at 100 % and at twice the size (GDK_SCALE=2 on 2732 x 1536), the rewrite
// layout keeps Run at its height and every control of the pane in view; the
// editors give up height instead but keep two lines each.
TEST(RightPaneFlowTest, TheRewriteLayoutFitsAWindow740PixelsHigh) {
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    platform::SetDpiSource([scale] { return 96 * scale; });
    {
      testsupport::CommandWindow w({u"The Orchard", u"It was late in the year when the apples fell."}, 1,
                                   wxSize(1280 * scale, 740 * scale));
      w.ShowBook();
      w.Run(kCmdTabRewrite);
      assistant::ui::CRightPane* pane = w.frame->View()->RightPane();
      ASSERT_EQ(pane->PaneMode(), assistant::ui::kRewriteLayout);
      // A window manager keeps the frame within a screen smaller than the
      // doubled window; a bare X server, as in CI, lets it have its size.
      const bool fits = wxDisplay(0u).GetGeometry().height >= 740 * scale;
      if (!testsupport::PumpUntil([&] { return w.frame->GetSize().y == 740 * scale; },
                                  fits ? testsupport::kEventWait : std::chrono::seconds(5))) {
        ASSERT_FALSE(fits) << "the frame never took its height of " << 740 * scale;
        continue;
      }
      ::ui::ButtonRendererWnd* actions = pane->Strip(assistant::ui::kActionStrip);
      ASSERT_TRUE(testsupport::PumpUntilPainted(*actions)) << "the action strip never painted its buttons";
      const ::ui::StripButton* run = actions->renderer.Find(assistant::ui::kButtonRun);
      ASSERT_NE(run, nullptr);
      EXPECT_GE(run->rect.Height(), ::ui::ScaleForDpi(48));
      const wxRect client(wxPoint(0, 0), pane->GetClientSize());
      for (wxWindow* child : pane->GetChildren()) {
        if (!child->IsShown()) continue;
        EXPECT_TRUE(client.Contains(child->GetRect())) << child->GetId();
        EXPECT_GT(child->GetSize().y, 0) << child->GetId();
      }
      for (::ui::CThemedScintillaCtrl* editor : {pane->Prose(), pane->ResultEditor()})
        EXPECT_GE(editor->GetSize().y, 2 * editor->editor->TextHeight(0)) << editor->GetId();
      // (The virtual screen of the tests is smaller than the doubled window.)
      if (scale == 1) {
        EXPECT_TRUE(testsupport::WriteWindowPicture(
            *w.frame, fs::path(QUILLFERN_ARTIFACTS_DIR) / "right-pane" / "rewrite-740.png"));
      }
    }
  }
  platform::SetDpiSource({});
}

}  // namespace
