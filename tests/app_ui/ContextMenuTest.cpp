// The block pane's context menu in the main window with the welcome
// document: a right click on a block opens it with no wx assertion, its
// items carry the frame's command state, and the chosen item reaches the
// frame as its command. The open menu is pictured in the artifacts folder.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <filesystem>
#include <vector>

#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "blockview/ui/BlockPane.h"
#include "blockview/ui/BlockPaneMenus.h"
#include "tests/app_ui/ShellFixtures.h"
#include "tests/support/PopupMenus.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ToolbarHostWnd.h"

namespace {

namespace fs = std::filesystem;
using namespace appui;

TEST(ContextMenuTest, RightClickOnABlockOpensTheMenuAndItsItemsReachTheFrameAsCommands) {
  testsupport::ScratchHome home;
  testsupport::Responders responders;
  auto* frame = new CMainFrame(*home.settings);
  frame->SetSize(1100, 760);
  frame->Toolbar()->iconFolder = QUILLFERN_ICONS_DIR;
  frame->Show();
  ASSERT_TRUE(frame->OpenDocument(fs::path(QUILLFERN_FACTORY_DIR) / "documents" / "welcome.qfk"));
  blockview::ui::CBlockPane* pane = frame->View()->BlockPane();
  ASSERT_NE(pane, nullptr);
  // The first text block's card, once the book is laid out on the screen.
  const blockview::BlockLayout* target = nullptr;
  const auto firstTextCard = [&] {
    target = nullptr;
    for (const blockview::BlockLayout& layout : pane->renderer.layouts)
      if (!layout.chapterHeader && layout.card.Height() > 0 && !layout.rows.empty()) {
        target = &layout;
        break;
      }
    return target != nullptr;
  };
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] { return testsupport::IsOnScreen(*frame) && !pane->DeferredReflowPending() && firstTextCard(); },
      testsupport::kEventWait))
      << "the book was never laid out on the screen";
  const wxPoint at((target->card.left + target->card.right) / 2,
                   (target->card.top + target->card.bottom) / 2 - pane->ScrollY());

  std::vector<int> received;
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
    received.push_back(event.GetId());
    event.Skip();
  });
  bool numberedEnabled = true;
  const size_t blocks = frame->Doc().book.blocks.size();
  testsupport::PopupMenuWatcher watcher(pane, [&](wxMenu& menu) {
    // A body block is no chapter: the frame's state reaches the menu item.
    numberedEnabled = menu.IsEnabled(menu.FindItem("Numbered Chapter"));
    testsupport::WriteScreen(testsupport::FrameAndMenu(frame, menu), fs::path(QUILLFERN_ARTIFACTS_DIR) / "context_menu.png");
    menu.SendEvent(menu.FindItem("Insert Page Break"));
  });
  wxMouseEvent right(wxEVT_RIGHT_DOWN);
  right.SetEventObject(pane);
  right.SetPosition(at);
  pane->GetEventHandler()->ProcessEvent(right);
  EXPECT_EQ(watcher.opened, 1);
  EXPECT_FALSE(numberedEnabled);
  EXPECT_EQ(received, std::vector<int>{blockview::ui::kCmdInsertPageBreak});
  // The command ran: a page break follows the block.
  ASSERT_EQ(frame->Doc().book.blocks.size(), blocks + 1);
  const BookBlock* added = frame->Doc().book.FindBlock(frame->Doc().book.selectedBlockId);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->structure, kStructurePageBreak);
  frame->Hide();
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

}  // namespace
