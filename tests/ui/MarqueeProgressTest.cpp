// The marquee strip: elapsed time, the sliding block's steps, start and stop.
#include <gtest/gtest.h>
#include <cairo.h>

#include <filesystem>

#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"
#include "tests/ui/UiTestHelpers.h"
#include "ui/MarqueeProgressModel.h"
#include "ui/MarqueeProgressWnd.h"

using namespace ui;

// The input is in milliseconds and part seconds are cut off, not rounded: 59999 still gives 0:59.
// Minutes don't roll over into hours, so 3600000 gives 60:00.
TEST(MarqueeProgressModel, ElapsedText) {
  EXPECT_EQ(FormatElapsed(61500), u"1:01");
  EXPECT_EQ(FormatElapsed(3600000), u"60:00");
  EXPECT_EQ(FormatElapsed(0), u"0:00");
  EXPECT_EQ(FormatElapsed(59999), u"0:59");
}

// Each step adds 10 until the position has reached the strip's width, then goes back to -80. In a
// strip 50 wide that is 13 steps from -80 to 50 and a wrap on the 14th, so 30 steps wrap twice.
TEST(MarqueeProgressModel, MarqueeWrapsInANarrowStrip) {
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

TEST(MarqueeProgressWnd, StartsAndStops) {
  uitest::TestFrame test;
  auto* strip = new CMarqueeProgressWnd(test.frame, 7005);
  strip->SetSize(0, 0, 200, 24);
  EXPECT_FALSE(strip->IsShown());
  strip->Start();
  EXPECT_TRUE(strip->IsShown());
  // No events have been handled since Start, so the block must still be at its starting place.
  EXPECT_EQ(strip->blockPosition, -80);
  // Passing -50 takes four steps, to -40. The back buffer must exist too, as it is written to a
  // file below.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return strip->blockPosition > -50 && strip->BackBuffer(); },
                                     testsupport::kEventWait))
      << "the marquee's block never moved on and painted";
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

