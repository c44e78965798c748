// The progress windows: elapsed time, the marquee's steps and a working Cancel.
#include <gtest/gtest.h>
#include <cairo.h>
#include <wx/frame.h>

#include <filesystem>

#include "app/ui/ProgressModel.h"
#include "app/ui/ProgressWindows.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ThemedButtonCtrl.h"

using namespace appui;

TEST(ProgressModel, ElapsedText) {
  EXPECT_EQ(FormatElapsed(61500), u"1:01");
  EXPECT_EQ(FormatElapsed(3600000), u"60:00");
  EXPECT_EQ(FormatElapsed(0), u"0:00");
  EXPECT_EQ(FormatElapsed(59999), u"0:59");
}

TEST(ProgressModel, MarqueeWrapsInANarrowStrip) {
  int pos = -80;
  int wraps = 0;
  for (int i = 0; i < 30; ++i) {
    pos = NextMarqueePosition(pos, 50);
    if (pos == -80) ++wraps;
    EXPECT_LE(pos, 50);
  }
  EXPECT_EQ(NextMarqueePosition(-80, 50), -70);
  EXPECT_EQ(NextMarqueePosition(50, 50), -80);
  EXPECT_EQ(NextMarqueePosition(40, 50), 50);
  EXPECT_GE(wraps, 1);
}

namespace {

struct Frame {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "progress test", wxDefaultPosition, wxSize(400, 300));
  Frame() { frame->Show(); }
  ~Frame() {
    frame->Hide();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
};

}  // namespace

TEST(ProgressWindows, MarqueeStartsAndStops) {
  Frame f;
  auto* strip = new CMarqueeProgressWnd(f.frame, 7005);
  strip->SetSize(0, 0, 200, 24);
  EXPECT_FALSE(strip->IsShown());
  strip->Start();
  EXPECT_TRUE(strip->IsShown());
  EXPECT_EQ(strip->blockPosition, -80);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return strip->blockPosition > -50 && strip->BackBuffer(); }));
  // The strip as painted, for people to look at.
  std::filesystem::create_directories(QUILLFERN_ARTIFACTS_DIR);
  EXPECT_EQ(cairo_surface_write_to_png(strip->BackBuffer(),
                                       (std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / "marquee-progress.png").c_str()),
            CAIRO_STATUS_SUCCESS);
  const std::int64_t started = strip->startTick;
  strip->Start();  // already running: nothing changes
  EXPECT_EQ(strip->startTick, started);
  strip->Stop();
  EXPECT_FALSE(strip->IsShown());
  EXPECT_EQ(strip->blockPosition, 0);
  EXPECT_EQ(strip->startTick, 0);
}

TEST(ProgressWindows, CancelAndCloseRequests) {
  Frame f;
  auto* popup = new CUpscaleProgressWnd(f.frame, ui::GetThemePalette(ui::kThemeDarkSteel), ui::kThemeDarkSteel);
  popup->SetStatus(u"Upscaling pictures 1 of 3");
  EXPECT_EQ(popup->GetTitle(), "Upscaling pictures 1 of 3");
  EXPECT_FALSE(PumpProgressMessages(popup));
  wxCommandEvent click(wxEVT_BUTTON, 2);
  popup->CancelButton()->GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(popup->cancelled);
  EXPECT_FALSE(popup->CancelButton()->IsEnabled());
  EXPECT_TRUE(PumpProgressMessages(popup));
  popup->Destroy();

  auto* closed = new CUpscaleProgressWnd(nullptr, ui::GetThemePalette(ui::kThemeCream), ui::kThemeCream);
  EXPECT_FALSE(closed->Close());  // vetoed: the window stays for its owner to destroy
  EXPECT_TRUE(closed->IsShown());
  EXPECT_TRUE(PumpProgressMessages(closed));
  closed->Destroy();
  wxTheApp->ProcessPendingEvents();
}
