// The command table driven as a writer would: every menu of the menu bar
// and of the block view holds only commands that run, and the commands that
// edit the book, switch the view or open dialogs do what they say, each
// edit one undo step.
#include "app/ui/CommandTable.h"

#include <gtest/gtest.h>
#include <cairo.h>
#include <gtk/gtk.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "app/ui/ThemedStatusBar.h"
#include "assistant/ui/RightPane.h"
#include "ui/ThemedScintillaCtrl.h"
#include "blockview/ui/BlockFindDialogs.h"
#include "blockview/ui/BlockPane.h"
#include "blockview/ui/BlockPaneMenus.h"
#include "model/HouseStyles.h"
#include "platform/ImageCodec.h"
#include "platform/TextConvert.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WxText.h"
#include "tests/app_ui/CommandWindow.h"
#include "tests/app_ui/ShellFixtures.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"
#include "typeset/pagesetup/TrimPresets.h"
#include "typeset/ui/PageSetupDialog.h"
#include "ui/MenuIds.h"
#include "ui/UniversalInputDlg.h"
#include "tests/support/DialogGuards.h"

using namespace appui;
using platform::ui::MessageAnswer;
namespace fs = std::filesystem;

namespace {

// The commands of every item of `menu` and its submenus.
void CollectCommands(const wxMenu& menu, std::vector<int>& commands) {
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSubMenu()) {
      CollectCommands(*item->GetSubMenu(), commands);
    } else if (!item->IsSeparator()) {
      commands.push_back(::ui::CommandOfMenuId(item->GetId()));
    }
  }
}

// A main frame on a small book: a title line, two chapters of paragraphs.
class CommandWindow : public testsupport::CommandWindow {
 public:
  CommandWindow()
      : testsupport::CommandWindow({u"The Orchard", u"Chapter One", u"It was late in the year when the apples fell.",
                                    u"Nobody picked them up. Nobody wanted to.", u"Chapter Two",
                                    u"Spring came back as it always does."},
                                   2, wxSize(1100, 760)) {
    Doc().book.blocks[1].structure = kStructureChapter;
    Doc().book.blocks[4].structure = kStructureChapter;
    ShowBook();
  }
  // Presses a command's second key, as the application's key filter would.
  bool Key(int modifiers, int keyCode) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = keyCode;
    key.SetControlDown(modifiers & wxMOD_CONTROL);
    key.SetShiftDown(modifiers & wxMOD_SHIFT);
    key.SetAltDown(modifiers & wxMOD_ALT);
    return frame->RouteAlsoKey(key);
  }
  const BookBlock& Selected() { return *Doc().book.FindBlock(Doc().book.selectedBlockId); }
  void Select(size_t index) { Doc().SelectBlock(Doc().book.blocks[index].id); }
  std::u16string Text(size_t index) { return std::u16string(Doc().book.blocks[index].LiveVersion()->text.str()); }
};

TEST(CommandTableTest, EveryMenuItemRunsACommandOfTheTable) {
  CommandWindow window;
  std::vector<int> commands;
  wxMenuBar* bar = window.frame->GetMenuBar();
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) CollectCommands(*bar->GetMenu(i), commands);
  const auto kinds = [](int command) { return MenuItemKind(command); };
  CollectCommands(*blockview::ui::BuildContextMenu(kinds), commands);
  CollectCommands(*blockview::ui::BuildChapterMenu(kinds), commands);
  EXPECT_GT(commands.size(), 70u);
  for (int command : commands) {
    if (command >= kCmdFileMru1 && command < kCmdFileMru1 + 4) continue;  // the recent files
    const Command* found = MainCommands().Find(command);
    ASSERT_NE(found, nullptr) << command;
    EXPECT_TRUE(found->run) << command;
  }
  // The toolbar shows only buttons whose commands the table has.
  for (const auto& item : window.frame->Toolbar()->Items()) {
    if (item.spec.kind == ::ui::kToolbarPushButton && item.spec.button.visible) {
      EXPECT_NE(MainCommands().Find(item.CommandId()), nullptr) << item.CommandId();
    }
  }
}

// Commands that stand in one menu only: the page's commands in House Style,
// the editors' line numbers in Edit.
TEST(CommandTableTest, PageAndEditorSwitchesStandInTheirMenus) {
  std::map<int, std::vector<std::u16string>> menusOf;
  std::function<void(const std::vector<MenuEntry>&, const std::u16string&)> walk =
      [&](const std::vector<MenuEntry>& entries, const std::u16string& menu) {
        for (const MenuEntry& entry : entries) {
          if (!entry.items.empty()) walk(entry.items, menu);
          if (entry.command != 0) menusOf[entry.command].push_back(menu);
        }
      };
  for (const MenuBarMenu& menu : MainMenuBar()) walk(menu.items, menu.title);
  const std::pair<int, std::u16string> cases[] = {{kCmdPageSetup, u"&House Style"},
                                                  {kCmdShowPageDivision, u"&House Style"},
                                                  {kCmdRightPaneLineNumbers, u"&Edit"}};
  for (const auto& [command, menu] : cases) {
    EXPECT_EQ(menusOf[command], std::vector<std::u16string>{menu}) << command;
  }
  EXPECT_EQ(MainCommands().Find(kCmdRightPaneLineNumbers)->text, u"Show Line Numbers");
}

// Each command that edits the book: its effect, one undo step, and Undo
// puts the book back.
TEST(CommandTableTest, BookCommandsEachMakeOneUndoStep) {
  struct Case {
    const char* name;
    int command;
    size_t selected;  // the block selected first
    std::function<bool(CommandWindow&)> done;
  };
  const Case cases[] = {
      {"Start Chapter Here on a heading line", kCmdStartChapter, 0,
       [](CommandWindow& w) { return w.Doc().book.blocks[0].structure == kStructureChapter; }},
      {"Start Chapter Here on a chapter", kCmdStartChapter, 1,
       [](CommandWindow& w) { return w.Doc().book.blocks[1].structure == kStructureBody; }},
      {"Start Chapter Here on a paragraph", kCmdStartChapter, 3,
       [](CommandWindow& w) { return w.Text(3) == u"Chapter" && w.Doc().book.blocks[3].structure == kStructureChapter; }},
      {"Numbered Chapter", kCmdNumberedChapter, 1, [](CommandWindow& w) { return !w.Doc().book.blocks[1].numbered; }},
      {"Insert Page Break", kCmdInsertPageBreak, 2,
       [](CommandWindow& w) { return w.Doc().book.blocks[3].structure == kStructurePageBreak; }},
      {"Insert Scene Break", kCmdInsertSceneBreak, 2,
       [](CommandWindow& w) { return w.Doc().book.blocks[3].structure == kStructureSceneBreak; }},
      {"Add Title Page", kCmdAddTitlePage, 2,
       [](CommandWindow& w) { return w.Doc().book.blocks[0].structure == kStructureTitlePage; }},
      {"Add Summary", kCmdAddSummary, 2,
       [](CommandWindow& w) { return w.Doc().book.blocks[3].kind == kBlockSummary && w.Doc().book.blocks[3].note == u"Summary"; }},
      {"Add Image Block", kCmdAddImageBlock, 2, [](CommandWindow& w) { return w.Doc().book.blocks[3].IsPicture(); }},
      {"H1 Title", kCmdH1, 2, [](CommandWindow& w) { return w.Doc().book.blocks[2].paragraphStyle == kStyleTitle; }},
      {"H2 Subtitle", kCmdH2, 2, [](CommandWindow& w) { return w.Doc().book.blocks[2].paragraphStyle == kStyleSubtitle; }},
      {"H3 Heading", kCmdH3, 2, [](CommandWindow& w) { return w.Doc().book.blocks[2].paragraphStyle == kStyleHeading; }},
      {"Delete", kCmdDeleteBlock, 3, [](CommandWindow& w) { return w.Doc().book.blocks.size() == 5; }},
      {"Insert Empty", kCmdInsertEmpty, 2, [](CommandWindow& w) { return w.Text(3).empty(); }},
      {"Split", kCmdSplit, 3,
       [](CommandWindow& w) { return w.Text(3) == u"Nobody picked them up." && w.Text(4) == u"Nobody wanted to."; }},
      {"Justify Text", kCmdJustify, 2, [](CommandWindow& w) { return !w.Doc().book.justify; }},
      {"Hyphenation", kCmdHyphenation, 2, [](CommandWindow& w) { return !w.Doc().book.hyphenate; }},
      {"British quotes", kCmdQuotesBritish, 2, [](CommandWindow& w) { return w.Doc().book.quoteStyle == 1; }},
      {"Inline Visual Styling", kCmdInlineStyling, 2, [](CommandWindow& w) { return w.Doc().book.inlineVisualStyling == 0; }},
      {"Roman chapter numbers", kCmdNumberingRoman, 2,
       [](CommandWindow& w) { return w.Doc().book.printStyle.numbering == 4; }},
      {"Blank-line scene breaks", kCmdSceneBreakBlankLine, 2,
       [](CommandWindow& w) { return w.Doc().book.printStyle.sceneBreak == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandWindow window;
    // Split takes a block of at least the orphan length apart at a sentence.
    window.Doc().chunking.maxBlockLength = 30;
    window.Doc().chunking.orphanMaxLength = 0;
    window.Select(c.selected);
    const BookData before = window.Doc().book;
    const size_t steps = window.Doc().UndoSteps().size();
    ASSERT_TRUE(window.State(c.command).enabled);
    window.Run(c.command);
    EXPECT_TRUE(c.done(window)) << window.responders.asked.size() << " " << window.Doc().book.blocks.size() << " "
                                << platform::Utf16ToUtf8(window.Text(3));
    EXPECT_EQ(window.Doc().UndoSteps().size(), steps + 1);
    EXPECT_TRUE(window.Doc().IsModified());
    EXPECT_EQ(window.frame->GetTitle().substr(0, 1), "*");
    window.Run(kCmdEditUndo);
    EXPECT_EQ(window.Doc().book.blocks, before.blocks);
    EXPECT_EQ(window.Doc().book.justify, before.justify);
  }
}

// The numbering and scene-break styles have no menu item; their commands
// carry the radio mark of the print style's value.
TEST(CommandTableTest, NumberingAndSceneBreakCommandsMarkTheStyleInUse) {
  CommandWindow window;
  const int numbering[] = {kCmdNumberingNone, kCmdNumberingDigits, kCmdNumberingChapterDigits,
                           kCmdNumberingChapterWords, kCmdNumberingRoman};
  for (int chosen = 0; chosen < 5; ++chosen) {
    window.Run(numbering[chosen]);
    EXPECT_EQ(window.Doc().book.printStyle.numbering, chosen);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(window.State(numbering[i]).checked, i == chosen) << chosen << " " << i;
  }
  window.Run(kCmdSceneBreakBlankLine);
  EXPECT_EQ(window.State(kCmdSceneBreakBlankLine).checked, true);
  EXPECT_EQ(window.State(kCmdSceneBreakAsterisks).checked, false);
  // Any style but the blank line counts as Asterisks.
  window.Doc().book.printStyle.sceneBreak = 3;
  EXPECT_EQ(window.State(kCmdSceneBreakAsterisks).checked, true);
  window.Run(kCmdSceneBreakAsterisks);
  EXPECT_EQ(window.Doc().book.printStyle.sceneBreak, 0);
}

TEST(CommandTableTest, SetChaptersAsksWithTheHeadingLine) {
  CommandWindow window;
  // Both chapter lines become H2 headings, and so does the title line: with
  // H2 the title line would be promoted too, so the command asks.
  for (size_t i : {0u, 1u, 4u}) window.Doc().book.blocks[i].paragraphStyle = kStyleSubtitle;
  window.Doc().book.blocks[1].structure = kStructureBody;
  window.Doc().book.blocks[4].structure = kStructureBody;
  window.Select(1);
  ASSERT_TRUE(window.State(kCmdSetChapters).enabled);
  window.responders.answers = {MessageAnswer::kNo};
  window.Run(kCmdSetChapters);
  ASSERT_EQ(window.responders.asked.size(), 1u);
  EXPECT_NE(window.responders.asked[0].find(u"Chapter One"), std::u16string::npos);
  EXPECT_EQ(window.Doc().book.blocks[1].structure, kStructureBody);
  window.responders.answers = {MessageAnswer::kYes};
  window.Run(kCmdSetChapters);
  EXPECT_EQ(window.Doc().book.blocks[1].structure, kStructureChapter);
  EXPECT_EQ(window.Doc().book.blocks[4].structure, kStructureChapter);
  // Not offered on a plain paragraph.
  window.Select(2);
  EXPECT_FALSE(window.State(kCmdSetChapters).enabled);
}

// Cut and paste of whole blocks through the system clipboard, with the
// block view focused.
TEST(CommandTableTest, CutAndPasteBlocksThroughTheClipboard) {
  CommandWindow window;
  window.frame->View()->BlockPane()->SetFocus();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == window.frame->View()->BlockPane(); },
                                     testsupport::kEventWait))
      << "the block view never took the keyboard focus";
  window.Select(3);
  ASSERT_TRUE(window.State(kCmdEditCut).enabled);
  window.Run(kCmdEditCut);
  ASSERT_EQ(window.Doc().book.blocks.size(), 5u);
  window.Select(4);
  ASSERT_TRUE(window.State(kCmdEditPaste).enabled);
  window.Run(kCmdEditPaste);
  ASSERT_EQ(window.Doc().book.blocks.size(), 6u);
  EXPECT_EQ(window.Text(5), u"Nobody picked them up. Nobody wanted to.");

  // The second keys: Shift+Delete cuts, Alt+Backspace undoes, Ctrl+Insert
  // copies and Shift+Insert pastes.
  window.Select(2);
  EXPECT_TRUE(window.Key(wxMOD_SHIFT, WXK_DELETE));
  ASSERT_EQ(window.Doc().book.blocks.size(), 5u);
  EXPECT_TRUE(window.Key(wxMOD_ALT, WXK_BACK));
  ASSERT_EQ(window.Doc().book.blocks.size(), 6u);
  window.Select(0);
  EXPECT_TRUE(window.Key(wxMOD_CONTROL, WXK_INSERT));
  EXPECT_TRUE(window.Key(wxMOD_SHIFT, WXK_INSERT));
  ASSERT_EQ(window.Doc().book.blocks.size(), 7u);
  EXPECT_EQ(window.Text(1), u"The Orchard");
  EXPECT_FALSE(window.Key(wxMOD_CONTROL, WXK_DELETE));  // no command's key
}

// The view's switches: each flips the block view's state, shows its tick
// and is kept in the settings.
TEST(CommandTableTest, DisplaySwitchesFlipTheBlockViewAndAreKept) {
  CommandWindow window;
  blockview::ui::CBlockPane& pane = *window.frame->View()->BlockPane();
  struct Case {
    int command;
    std::function<bool()> on;
    const char16_t* setting;  // empty when nothing is stored
  };
  const Case cases[] = {
      {kCmdFullDiff, [&] { return pane.renderer.fullDiff; }, u"FullDiff"},
      {kCmdHeatMap, [&] { return pane.renderer.showHeatMap; }, u"ShowHeatmap"},
      {kCmdStickyChapterLine, [&] { return pane.renderer.stickyChapterLine; }, u"StickyChapterLine"},
      {kCmdReadingMode, [&] { return pane.renderer.readingMode; }, u""},
      {kCmdShowQuoteMarks, [&] { return window.home.settings->GetInt(u"View", u"ShowQuoteMarks", 1) != 0; },
       u"ShowQuoteMarks"},
      {kCmdShowWhitespace,
       [&] { return window.frame->View()->RightPane()->Prose()->editor->GetViewWhiteSpace() != wxSTC_WS_INVISIBLE; },
       u"ShowWhitespace"},
      {kCmdRearrange, [&] { return pane.RearrangeMode(); }, u""},
      {kCmdTextSelect, [&] { return pane.TextSelectMode(); }, u"LeftPaneTextSelectMode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const bool before = c.on();
    EXPECT_EQ(window.State(c.command).checked, before);
    window.Run(c.command);
    EXPECT_EQ(c.on(), !before);
    EXPECT_EQ(window.State(c.command).checked, !before);
    if (*c.setting) {
      EXPECT_EQ(window.home.settings->GetInt(u"View", c.setting, -1), before ? 0 : 1);
    }
    window.Run(c.command);
    EXPECT_EQ(c.on(), before);
  }
  // Reading layout: the EPUB choice reflows the reading view and is kept.
  window.Run(kCmdReaderReflowEpub);
  EXPECT_TRUE(pane.renderer.readerReflow);
  EXPECT_EQ(window.home.settings->GetInt(u"View", u"ReaderReflow", -1), 1);
  EXPECT_EQ(window.State(kCmdReaderReflowEpub).checked, true);
  window.Run(kCmdReaderReflowPdf);
  EXPECT_FALSE(pane.renderer.readerReflow);
  // A theme command sets the theme and its bullet.
  window.Run(kCmdThemeForestStudy);
  EXPECT_EQ(window.frame->View()->Theme(), ::ui::kThemeForestStudy);
  EXPECT_EQ(window.State(kCmdThemeForestStudy).checked, true);
  EXPECT_EQ(window.State(kCmdThemeCream).checked, false);
}

// The Theme menu as the menu bar shows it: the themes in menu order, an
// access key on the first six themes only, and the first five with a status
// text whose prompt shows in the status bar while the item is highlighted.
TEST(CommandTableTest, ThemeMenuTextsAndStatusPrompts) {
  CommandWindow window;
  wxMenuBar* bar = window.frame->GetMenuBar();
  const wxMenuItem* themeMenu = nullptr;
  for (size_t i = 0; i < bar->GetMenuCount() && !themeMenu; ++i) {
    for (const wxMenuItem* item : bar->GetMenu(i)->GetMenuItems()) {
      if (item->IsSubMenu() && item->GetItemLabel() == "&Theme") themeMenu = item;
    }
  }
  ASSERT_NE(themeMenu, nullptr);
  struct Expected {
    int command;
    const char* text;
    const char* prompt;
    const char16_t* status;
  };
  const Expected expected[] = {
      {kCmdThemePaperInk, "Paper and Ink", "", u""},
      {kCmdThemeWhite, "&White", "Switch to the white theme", u"Switch to the white theme\nTheme White"},
      {kCmdThemeCream, "&Cream", "Switch to the cream theme", u"Switch to the cream theme\nTheme Cream"},
      {kCmdThemeSolar, "&Solar", "", u""},
      {kCmdThemeDarkSteel, "&Dark Steel", "Switch to the dark theme", u"Switch to the dark theme\nTheme Dark"},
      {kCmdThemeMidnightUmeda, "&Midnight in Umeda", "Switch to the midnight theme",
       u"Switch to the midnight theme\nTheme Midnight"},
      {kCmdThemeNightVision, "&Night Vision", "Switch to the night vision theme",
       u"Switch to the night vision theme\nTheme Night Vision"},
      {kCmdThemeMidnightBlue, "Midnight Blue", "", u""},
      {kCmdThemeForestStudy, "Forest Study", "", u""},
      {kCmdThemeRevisionCrimson, "Revision Crimson", "", u""},
  };
  const wxMenuItemList& items = themeMenu->GetSubMenu()->GetMenuItems();
  ASSERT_EQ(items.size(), std::size(expected));
  size_t i = 0;
  for (const wxMenuItem* item : items) {
    const Expected& e = expected[i++];
    SCOPED_TRACE(e.text);
    EXPECT_EQ(::ui::CommandOfMenuId(item->GetId()), e.command);
    EXPECT_EQ(item->GetItemLabel(), e.text);
    EXPECT_EQ(item->GetHelp(), e.prompt);
    EXPECT_EQ(MainCommands().Find(e.command)->status, e.status);
    // A toolbar button of the command would take its tip from there.
    EXPECT_EQ(window.frame->Toolbar()->commandStrings(e.command), e.status);
  }

  // White highlighted: its prompt stands in the status bar; the menu
  // closed: the message before it comes back.
  window.frame->ShowStatus(u"Ready to write");
  wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, ::ui::MenuId(kCmdThemeWhite));
  highlight.SetEventObject(window.frame);
  window.frame->GetEventHandler()->ProcessEvent(highlight);
  EXPECT_EQ(window.frame->StatusBarWnd()->PaneText(0), u"Switch to the white theme");
  wxMenuEvent close(wxEVT_MENU_CLOSE, wxID_ANY, themeMenu->GetSubMenu());
  close.SetEventObject(window.frame);
  window.frame->GetEventHandler()->ProcessEvent(close);
  EXPECT_EQ(window.frame->StatusBarWnd()->PaneText(0), u"Ready to write");
}

// Word Count opens its report; Edit Note gives the block a note to edit.
TEST(CommandTableTest, WordCountReportsAndEditNoteOpensTheEditor) {
  CommandWindow window;
  std::u16string report;
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  dialogResponder.emplace([&](wxDialog& dialog) {
    if (auto* form = dynamic_cast<::ui::CUniversalUXInputDlg*>(&dialog)) report = form->GetValue(u"report");
    return wxID_CANCEL;
  });
  window.Run(kCmdWordCount);
  dialogResponder.reset();
  EXPECT_NE(report.find(u"Manuscript total: "), std::u16string::npos) << platform::Utf16ToUtf8(report);

  window.Select(2);
  window.Run(kCmdEditNote);
  EXPECT_EQ(window.Selected().note, u"Note");
}

// Page Setup: a preset chosen and OK pressed is one undo step.
TEST(CommandTableTest, PageSetupChangesThePageAsOneUndoStep) {
  CommandWindow window;
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  dialogResponder.emplace([](wxDialog& dialog) {
    dynamic_cast<typeset::ui::CPageSetupDlg&>(dialog).ChoosePresetCommand(typeset::kPresetFirstCommand + 8);  // A5
    return wxID_OK;
  });
  const size_t steps = window.Doc().UndoSteps().size();
  window.Run(kCmdPageSetup);
  dialogResponder.reset();
  EXPECT_NEAR(window.Doc().book.pageLayout.trimWidth, 419.53, 0.01);
  EXPECT_EQ(window.Doc().UndoSteps().size(), steps + 1);
  window.Run(kCmdEditUndo);
  EXPECT_EQ(window.Doc().book.pageLayout, PageLayout{});
}

// Reading mode sets the welcome book as a book page, with its chapter
// openings and drop caps; the heat map colours each block by its
// revisions. Both are written to the artifacts for people to look at.
TEST(CommandTableTest, PicturesOfReadingModeAndTheHeatMap) {
  testsupport::ScratchHome home;
  testsupport::Responders responders;
  auto* frame = new CMainFrame(*home.settings);
  frame->SetSize(1100, 760);
  frame->Show();
  ASSERT_TRUE(frame->OpenDocument(fs::path(QUILLFERN_FACTORY_DIR) / "documents" / "welcome.qfk"));
  // A classic opening: the first paragraph of a chapter takes a drop cap.
  frame->Doc().book.printStyle.opening = model::kOpeningClassic;
  blockview::ui::CBlockPane& pane = *frame->View()->BlockPane();
  auto run = [&](int command) {
    wxCommandEvent event(wxEVT_MENU, ::ui::MenuId(command));
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
  };
  auto save = [&](const char* name) {
    pane.PaintNow();
    cairo_surface_t* surface = pane.BackBuffer();
    ASSERT_NE(surface, nullptr);
    fs::create_directories(QUILLFERN_ARTIFACTS_DIR);
    EXPECT_EQ(cairo_surface_write_to_png(surface, (fs::path(QUILLFERN_ARTIFACTS_DIR) / name).c_str()),
              CAIRO_STATUS_SUCCESS);
  };
  run(kCmdReadingMode);
  ASSERT_TRUE(pane.renderer.readingMode);
  // Scroll to the first chapter, so its opening is on the picture.
  for (const BookBlock& block : frame->Doc().book.blocks) {
    if (block.structure == kStructureChapter) {
      pane.ScrollBlockToTop(block.id);
      break;
    }
  }
  bool dropCap = false;
  for (const blockview::BlockLayout& layout : pane.renderer.layouts) {
    for (const blockview::LayoutLine& row : layout.rows) {
      for (const blockview::LineAtom& atom : row.atoms) dropCap = dropCap || atom.dropCap != 0;
    }
  }
  EXPECT_TRUE(dropCap);
  save("reading-mode.png");
  run(kCmdReadingMode);
  run(kCmdHeatMap);
  ASSERT_TRUE(pane.renderer.showHeatMap);
  save("heat-map.png");
  frame->Doc().SetModifiedFlag(false);
  frame->Hide();
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

// Rearrange from the menu, a block dragged by its handle below the last
// block, and Undo from the Edit menu puts it back.
TEST(CommandTableTest, RearrangeDragsABlockAndUndoPutsItBack) {
  CommandWindow window;
  blockview::ui::CBlockPane& pane = *window.frame->View()->BlockPane();
  window.Run(kCmdRearrange);
  ASSERT_TRUE(pane.RearrangeMode());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !pane.DeferredReflowPending() && !pane.renderer.layouts.empty(); },
                                     testsupport::kEventWait))
      << "the blocks were never laid out for rearranging";
  auto ids = [&] {
    std::vector<uint32_t> order;
    for (const BookBlock& block : window.Doc().book.blocks) order.push_back(block.id);
    return order;
  };
  auto layout = [&](uint32_t id) -> const blockview::BlockLayout& {
    for (const blockview::BlockLayout& l : pane.renderer.layouts) {
      if (l.blockId == id) return l;
    }
    throw std::runtime_error("no layout");
  };
  auto send = [&](wxEventType type, wxPoint at) {
    wxMouseEvent event(type);
    event.SetEventObject(&pane);
    event.SetPosition(at);
    event.m_leftDown = type != wxEVT_LEFT_UP;
    pane.GetEventHandler()->ProcessEvent(event);
  };
  const std::vector<uint32_t> before = ids();
  const blockview::BlockLayout& moving = layout(before[2]);
  const wxPoint handle((moving.gutter.left + moving.gutter.right) / 2,
                       (moving.gutter.top + moving.gutter.bottom) / 2 - pane.ScrollY());
  const int below = layout(before.back()).card.bottom - pane.ScrollY() + 2;
  send(wxEVT_LEFT_DOWN, handle);
  send(wxEVT_MOTION, {handle.x, below});
  send(wxEVT_LEFT_UP, {handle.x, below});
  std::vector<uint32_t> moved = before;
  moved.erase(moved.begin() + 2);
  moved.push_back(before[2]);
  EXPECT_EQ(ids(), moved);
  window.Run(kCmdEditUndo);
  EXPECT_EQ(ids(), before);
}

// Replace from the Edit menu replaces every match and says how many.
TEST(CommandTableTest, ReplaceAllCountsAndReplaces) {
  CommandWindow window;
  blockview::ui::SetFindDialogRunner([](::ui::CUniversalUXInputDlg& dialog) {
    dialog.FindField(u"find")->value = u"Nobody";
    dialog.FindField(u"replace")->value = u"No one";
    return wxID_OK;
  });
  window.Run(kCmdEditReplace);
  blockview::ui::SetFindDialogRunner({});
  EXPECT_EQ(window.Text(3), u"No one picked them up. No one wanted to.");
  ASSERT_EQ(window.responders.asked.size(), 1u);
  EXPECT_NE(window.responders.asked[0].find(u"2"), std::u16string::npos) << platform::Utf16ToUtf8(window.responders.asked[0]);
  // One step takes the whole replacement back.
  window.Run(kCmdEditUndo);
  EXPECT_EQ(window.Text(3), u"Nobody picked them up. Nobody wanted to.");
}

// A picture on the clipboard fills a new, empty picture block as PNG.
TEST(CommandTableTest, PastingAPictureFromTheClipboardFillsAnEmptyPictureBlock) {
  // The program installs the picture handlers at start; the clipboard's
  // bitmaps travel as PNG through them.
  CommandWindow window;
  window.Select(2);
  window.Run(kCmdAddImageBlock);
  ASSERT_TRUE(window.Selected().IsPicture());
  ASSERT_EQ(window.Selected().picture.pictureId, 0u);
  platform::RasterImage picture{3, 2, std::vector<uint8_t>(3 * 2 * 4, 200)};
  ASSERT_TRUE(platform::ui::PutClipboardPicture(picture));
  ASSERT_TRUE(window.State(kCmdEditPaste).enabled);
  const size_t steps = window.Doc().UndoSteps().size();
  window.Run(kCmdEditPaste);
  const BookBlock& block = window.Selected();
  ASSERT_NE(block.picture.pictureId, 0u);
  const PictureAsset& asset = window.Doc().pictures.at(block.picture.pictureId);
  EXPECT_EQ(platform::SniffImageFormat(asset.bytes), platform::ImageFormat::Png);
  EXPECT_EQ(asset.width, 3);
  EXPECT_EQ(asset.height, 2);
  EXPECT_EQ(window.Doc().UndoSteps().size(), steps + 1);
}

}  // namespace
