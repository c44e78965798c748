// Where the prompt log window opens from its stored placement: a size that
// leaves it unusable (not positive, smaller than the window can use, or
// larger than the work area) gives the default size, which the window's own
// placement rule then places, and the window so opened is usable and stores
// a usable size again.
#include "llm/ui/PromptLogWnd.h"

#include <gtest/gtest.h>
#include <wx/display.h>

#include <climits>
#include <initializer_list>

#include "platform/SettingsStore.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxTestSupport.h"
#include "ui/DpiScale.h"
#include "ui/ThemedScintillaCtrl.h"

namespace {

using llm::WindowPlacement;
using llm::ui::PromptLogWindowRect;

struct RectCase {
  const char* name;
  WindowPlacement stored;
  wxRect work;
  int dpi;
  wxRect expected;
};

void ExpectWindowRects(std::initializer_list<RectCase> cases) {
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PromptLogWindowRect(c.stored, c.work, c.dpi), c.expected);
  }
}

TEST(PromptLogWindowRect, AStoredSizeNoScreenCanShowGivesTheDefault) {
  // A 1280 x 1024 screen less a 30 px panel at the top.
  const wxRect work(0, 30, 1280, 994);
  ExpectWindowRects({
      {"as it fits", {100, 200, 500, 600}, work, 96, {100, 200, 500, 600}},
      {"as large as the work area", {0, 30, 1280, 994}, work, 96, {0, 30, 1280, 994}},
      {"as small as it may be", {100, 200, 300, 200}, work, 96, {100, 200, 300, 200}},
      {"one pixel narrower than that", {100, 200, 299, 600}, work, 96, {100, 200, 560, 600}},
      {"one pixel square", {100, 200, 1, 1}, work, 96, {100, 200, 560, 720}},
      {"zero wide", {100, 200, 0, 600}, work, 96, {100, 200, 560, 600}},
      {"zero high", {100, 200, 500, 0}, work, 96, {100, 200, 500, 720}},
      {"negative", {100, 200, -500, -600}, work, 96, {100, 200, 560, 720}},
      {"one pixel wider than the work area", {100, 200, 1281, 600}, work, 96, {100, 200, 560, 600}},
      {"one pixel taller than the work area", {100, 200, 500, 995}, work, 96, {100, 200, 500, 720}},
      {"as large as an int holds", {100, 200, INT_MAX, INT_MAX}, work, 96, {100, 200, 560, 720}},
      // Never placed, and each side beyond reach: the default, 40 px inside
      // the top-right corner.
      {"far off every side", {-100000, 1000000000, -100000, 1000000000}, work, 96,
       {1280 - 40 - 560, 70, 560, 720}},
      // The default is cut to the work area too: 1080 px at 144 dpi is
      // taller than 994, and the window then starts at the work area's top.
      {"never placed at 144 dpi", {-1, -1, -1, -1}, work, 144, {1280 - 60 - 840, 30, 840, 994}},
      // A usable size off the work area moves in, keeping its size.
      {"huge position", {INT_MAX, INT_MAX, 500, 600}, work, 96, {60, 90, 500, 600}},
  });
}

// A stored rectangle that hangs over an edge of the work area, as one kept on
// a larger screen does, moves in whole and keeps its size.
TEST(PromptLogWindowRect, AStoredRectangleOverAnEdgeMovesIntoTheWorkArea) {
  const wxRect small(0, 0, 1366, 768);      // a 1366 x 768 screen
  const wxRect panels(200, 30, 1080, 994);  // 1280 x 1024 less panels on the left and at the top
  ExpectWindowRects({
      {"the default size below the bottom", {300, 200, 1, 1}, small, 96, {300, 768 - 720, 560, 720}},
      {"below the bottom", {300, 500, 500, 600}, panels, 96, {300, 1024 - 600, 500, 600}},
      {"beyond the right edge", {1000, 100, 500, 600}, panels, 96, {1280 - 500, 100, 500, 600}},
      {"behind the left panel", {150, 100, 500, 600}, panels, 96, {200, 100, 500, 600}},
      {"behind the top panel", {300, 10, 500, 600}, panels, 96, {300, 30, 500, 600}},
      {"over the bottom right corner", {1000, 400, 500, 600}, small, 96, {1366 - 500, 768 - 600, 500, 600}},
      {"inside", {300, 48, 560, 720}, small, 96, {300, 48, 560, 720}},
  });
}

// A placement off every side of any screen, and the one square pixel that a
// window opened from it used to store.
TEST(PromptLogWindow, OpensUsableFromAPlacementThatFitsNoScreen) {
  struct Case {
    const char* name;
    int x, y, width, height;
  };
  const Case cases[] = {
      {"far off every side", -100000, 1000000000, -100000, 1000000000},
      {"one pixel square", 300, 200, 1, 1},
  };
  const wxRect work = wxDisplay(0u).GetClientArea();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempFolder folder;
    platform::SettingsStore settings(folder.Path() / "Quillfern.ini");
    settings.WriteInt(u"PromptLog", u"X", c.x);
    settings.WriteInt(u"PromptLog", u"Y", c.y);
    settings.WriteInt(u"PromptLog", u"Width", c.width);
    settings.WriteInt(u"PromptLog", u"Height", c.height);
    auto* window = new llm::ui::CPromptLogWnd(nullptr, settings, ::ui::kThemeCream);
    window->Toggle();
    // A window manager has the last word on the place and size.
    ASSERT_TRUE(testsupport::ShowOnScreen(*window));

    const wxRect rect = window->GetRect();
    EXPECT_TRUE(work.Contains(rect)) << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
    EXPECT_GE(rect.width, ::ui::ScaleForDpi(560));
    EXPECT_GE(rect.height, std::min(::ui::ScaleForDpi(720), work.height) - 100);
    EXPECT_GT(window->Editor()->GetSize().y, ::ui::ScaleForDpi(400));

    // Hiding stores the size it had, so the next start opens it the same.
    window->Toggle();
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(settings.GetInt(u"PromptLog", u"Width", 0), rect.width);
    EXPECT_EQ(settings.GetInt(u"PromptLog", u"Height", 0), rect.height);
    delete window;  // before the settings it saves its placement to
  }
}

}  // namespace
