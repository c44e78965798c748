// The block pane's two popup menus, the right-click menu and the chapter
// button's menu: every item carries an id wx accepts, and each is shown for
// real under Xvfb, with no wx assertion on the way and the chosen item
// arriving at the frame as its command. A picture of the open context menu
// goes to the build's artifacts folder.
#include <wx/menu.h>

#include <filesystem>
#include <set>
#include <vector>

#include "PaneTestSupport.h"
#include "blockview/ui/BlockPaneMenus.h"
#include "tests/support/PopupMenus.h"
#include "ui/MenuIds.h"

namespace panetest {
namespace {

namespace fs = std::filesystem;
using namespace blockview::ui;

const std::set<int> kPaneCommands = {
    kCmdAddText,        kCmdAddImageBlock,  kCmdAddOutline,     kCmdAddSummary,     kCmdAddLore,
    kCmdAddNotes,       kCmdStartChapterHere, kCmdNumberedChapter, kCmdSetChapters, kCmdInsertPageBreak,
    kCmdInsertSceneBreak, kCmdAddTitlePage, kCmdEditNote,       kCmdStyleParagraph, kCmdStyleTitle,
    kCmdStyleSubtitle,  kCmdStyleHeading,   kCmdFontIncrease,   kCmdFontDecrease,   kCmdDeleteBlock,
    kCmdSplit,          kCmdRearrange,      kCmdTextSelect};

// The ids of the command items of `menu` and its submenus.
void CollectItemIds(const wxMenu& menu, std::vector<int>& ids) {
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) continue;
    if (item->IsSubMenu()) {
      CollectItemIds(*item->GetSubMenu(), ids);
      continue;
    }
    ids.push_back(item->GetId());
  }
}

TEST(BlockPaneMenus, EveryItemHasAnIdWxAcceptsAndStandsForOneOfThePanesCommands) {
  struct Case {
    const char* name;
    std::unique_ptr<wxMenu> (*build)(const std::function<int(int)>&);
    size_t items;
  };
  for (const Case& c : {Case{"context menu", &BuildContextMenu, 23}, Case{"chapter menu", &BuildChapterMenu, 3}}) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<wxMenu> menu = c.build({});  // a wx assertion here fails the test
    std::vector<int> ids;
    CollectItemIds(*menu, ids);
    EXPECT_EQ(ids.size(), c.items);
    std::set<int> commands;
    for (int id : ids) {
      EXPECT_TRUE(::ui::IsValidMenuItemId(id)) << id;
      const int command = ::ui::CommandOfMenuId(id);
      EXPECT_TRUE(kPaneCommands.count(command)) << command;
      EXPECT_TRUE(commands.insert(command).second) << "twice: " << command;
    }
  }
}

using BlockPaneMenuTest = PaneFixture;

TEST_F(BlockPaneMenuTest, RightClickShowsTheContextMenuAndItsItemsArriveAsCommands) {
  LoadSampleBook(doc_, 1);
  Open();
  const uint32_t block = Ids()[1];
  std::vector<int> received;
  frame_->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { received.push_back(event.GetId()); });
  size_t shownItems = 0;
  testsupport::PopupMenuWatcher watcher(pane_, [&](wxMenu& menu) {
    shownItems = menu.GetMenuItemCount();
    testsupport::WriteScreen(testsupport::FrameAndMenu(frame_, menu),
                             fs::path(QUILLFERN_ARTIFACTS_DIR) / "block_pane_context_menu.png");
    menu.SendEvent(menu.FindItem("Split"));
  });
  auto right = Mouse(wxEVT_RIGHT_DOWN, Centre(Layout(block).card));
  Send(right);
  EXPECT_EQ(watcher.opened, 1);
  EXPECT_GT(shownItems, 10u);
  EXPECT_EQ(doc_.book.selectedBlockId, block);
  // The item's id never reaches a handler: the pane passes the event on as
  // the command.
  EXPECT_EQ(received, std::vector<int>{kCmdSplit});
}

TEST_F(BlockPaneMenuTest, ChapterButtonShowsItsMenuAndItsItemsArriveAsCommands) {
  LoadSampleBook(doc_, 1);
  Open();
  const uint32_t chapter = Ids()[0];
  ASSERT_FALSE(Layout(chapter).chapterButton.IsEmpty());
  std::vector<int> received;
  frame_->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { received.push_back(event.GetId()); });
  std::vector<wxString> labels;
  testsupport::PopupMenuWatcher watcher(pane_, [&](wxMenu& menu) {
    for (const wxMenuItem* item : menu.GetMenuItems()) labels.push_back(item->GetItemLabelText());
    menu.SendEvent(menu.FindItem("Set Chapters..."));
  });
  Click(Centre(Layout(chapter).chapterButton));
  EXPECT_EQ(watcher.opened, 1);
  EXPECT_EQ(labels, (std::vector<wxString>{"Numbered Chapter", "Start Chapter Here", "Set Chapters..."}));
  EXPECT_EQ(received, std::vector<int>{kCmdSetChapters});
}

}  // namespace
}  // namespace panetest
