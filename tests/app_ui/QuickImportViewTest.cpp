// The block view right after File > New and a Quick Import of the corpus
// book: it shows the new book from its top, the label over the first block
// ("FRONT MATTER") in full view.
#include <gtest/gtest.h>

#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "blockview/ui/BlockPane.h"
#include "tests/app_ui/ShellFixtures.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"

using namespace appui;
namespace fs = std::filesystem;

namespace {

TEST(QuickImportViewTest, TheImportedBookIsShownFromItsTop) {
  testsupport::ScratchHome home;
  testsupport::Responders responders;
  CMainFrame* frame = new CMainFrame(*home.settings);
  testsupport::ShowOnScreen(*frame);
  ASSERT_TRUE(frame->NewDocument());
  blockview::ui::CBlockPane& pane = *frame->View()->BlockPane();
  ASSERT_EQ(pane.ScrollY(), 0);

  responders.paths = {fs::path(QUILLFERN_TEST_DATA_DIR) / "pride-and-prejudice.txt"};
  wxCommandEvent quickImport(wxEVT_MENU, MenuId(kCmdQuickImport));
  quickImport.SetEventObject(frame);
  frame->ProcessWindowEvent(quickImport);
  ASSERT_GT(frame->Doc().book.blocks.size(), 100u);
  ASSERT_TRUE(testsupport::WaitUntil("the block view has laid out the book",
                                     [&] { return !pane.renderer.LayoutPending(); }, testsupport::kBookWorkWait));
  ASSERT_TRUE(testsupport::PumpUntilPainted(pane));
  EXPECT_EQ(pane.ScrollY(), 0);
  // The first block leaves room above it for its label.
  const blockview::BlockLayout& first = pane.renderer.layouts.front();
  EXPECT_GT(first.card.top - pane.ScrollY(), 12) << "the first card sits at the top of the pane";
  testsupport::WriteWindowPicture(*frame, fs::path(QUILLFERN_ARTIFACTS_DIR) / "quick-import-top.png");

  frame->Hide();
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

}  // namespace
