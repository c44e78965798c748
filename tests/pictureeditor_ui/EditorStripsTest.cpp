// The tool rail's buttons: 30 pixels square in a tall pane, and every one of
// the fifteen still inside a pane too short for that, as the picture editor
// is in a 768-pixel-high window with the Draw with AI strip open.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "pictureeditor/ui/EditorStrips.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"
#include "ui/DpiScale.h"

namespace {

using pictureeditor::ui::CImageToolRail;

TEST(ToolRail, EveryToolStaysReachableInAShortPane) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Rail", wxDefaultPosition, wxSize(200, 700));
  CImageToolRail* rail = new CImageToolRail(frame);
  testsupport::ShowOnScreen(*frame);
  for (const int height : {600, 360}) {
    SCOPED_TRACE(height);
    rail->SetSize(0, 0, 36, height);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return rail->GetClientSize().y == height; }, testsupport::kEventWait));
    const ::ui::Rect last = rail->ToolRect(rail->tools.size() - 1);
    EXPECT_LE(last.bottom, height) << "the last tools are cut off";
    EXPECT_EQ(rail->HitTest(wxPoint((last.left + last.right) / 2, (last.top + last.bottom) / 2)),
              int(rail->tools.size()) - 1);
    if (height == 600) EXPECT_EQ(rail->ToolRect(0).Width(), ::ui::ScaleForDpi(30));
  }
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

}  // namespace
