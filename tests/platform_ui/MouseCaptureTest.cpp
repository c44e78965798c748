#include "platform/ui/MouseCapture.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"

namespace {

// A press on a window that is not on the screen yet (its frame not shown,
// or not yet mapped by a window manager) gets no capture and leaves wx with
// none: pressing again asks for none twice, and the window can go without
// wx holding on to it (a failed assertion here fails the test).
TEST(MouseCapture, NoCaptureUntilTheWindowIsOnTheScreen) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "capture test", wxDefaultPosition, wxSize(240, 140));
  auto* window = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 100));
  EXPECT_FALSE(platform::ui::CaptureMouseIfShown(*window));
  EXPECT_FALSE(platform::ui::CaptureMouseIfShown(*window));
  EXPECT_EQ(wxWindow::GetCapture(), nullptr);

  ASSERT_TRUE(testsupport::ShowOnScreen(*frame));
  EXPECT_TRUE(platform::ui::CaptureMouseIfShown(*window));
  EXPECT_TRUE(window->HasCapture());
  EXPECT_TRUE(platform::ui::CaptureMouseIfShown(*window));  // held already: no second capture
  window->ReleaseMouse();
  EXPECT_EQ(wxWindow::GetCapture(), nullptr);

  frame->Hide();
  EXPECT_FALSE(platform::ui::CaptureMouseIfShown(*window));
  wxWeakRef<wxFrame> closing(frame);
  frame->Destroy();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !closing; }, testsupport::kEventWait))
      << "the destroyed frame was never deleted";
  EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

}  // namespace
