/*
 * Checks scroll bar arithmetic first as plain functions, then through a real control driven by
 * synthetic mouse events. A range is given as lowest position, highest position, page size and
 * current position, and the last page limits how far it scrolls: highest - page + 1. Thumb
 * placement, hit testing, dragging and marks all build on that limit. The control tests size and
 * show the bar, set its range and paint it before sending any mouse event, and then compare the
 * position and the events its owner receives.
 */
#include "ui/ThemedScrollCtrl.h"

#include <gtest/gtest.h>
#include <wx/panel.h>

#include "tests/ui/UiTestHelpers.h"
#include "ui/ScrollBarModel.h"

using namespace ui;

TEST(ScrollBarModel, SetPosClampsToTheScrollablePositions) {
  const ScrollRange range{0, 99, 10, 0};
  // The last reachable position is 99 - 10 + 1 = 90, where the final page is fully in view.
  EXPECT_EQ(ClampScrollPos(range, 200), 90);
  EXPECT_EQ(ClampScrollPos(range, -5), 0);
  EXPECT_EQ(ClampScrollPos({5, 3, 10, 0}, 7), 5);  // nothing to scroll: only minPos
}

TEST(ScrollBarModel, ThumbLengthAndPlace) {
  const Rect client{0, 0, 20, 240};  // a track of 200 between two 20-pixel arrows
  ScrollGeometry g = ComputeScrollGeometry(client, false, {0, 99, 10, 45}, 20);
  ASSERT_TRUE(g.hasThumb);
  EXPECT_EQ(g.track, (Rect{0, 20, 20, 220}));
  // The length is 200 * 10 / 100 = 20, which leaves 180 pixels of travel. Position 45 of 90 puts
  // the top at 20 + 90 = 110.
  EXPECT_EQ(g.thumb, (Rect{0, 110, 20, 130}));
  g = ComputeScrollGeometry(client, false, {0, 99, 50, 0}, 20);
  EXPECT_EQ(g.thumb.Height(), 100);
  g = ComputeScrollGeometry({0, 0, 240, 20}, true, {0, 99, 10, 90}, 20);
  // At the last position the thumb ends exactly where the second arrow begins, at 220.
  EXPECT_EQ(g.thumb, (Rect{200, 0, 220, 20}));
}

TEST(ScrollBarModel, HitTestWithAndWithoutAThumb) {
  const Rect client{0, 0, 20, 240};
  const ScrollGeometry g = ComputeScrollGeometry(client, false, {0, 99, 10, 45}, 20);
  struct Case {
    int y;
    int part;
  };
  for (const Case& c : {Case{5, kScrollFirstArrow}, Case{235, kScrollSecondArrow}, Case{115, kScrollThumb},
                        Case{50, kScrollPageBefore}, Case{150, kScrollPageAfter}}) {
    EXPECT_EQ(ScrollHitTest(g, false, {10, c.y}, true), c.part) << c.y;
  }
  // With the last argument false even a point on the thumb hits nothing.
  EXPECT_EQ(ScrollHitTest(g, false, {10, 115}, false), kScrollNone);
  // A page size of 0 and a highest position below the lowest both leave no thumb. The whole track
  // then counts as the area after it, so y = 50, which was "before" above, changes sides.
  for (const ScrollRange& none : {ScrollRange{0, 99, 0, 0}, ScrollRange{10, 5, 3, 0}}) {
    const ScrollGeometry empty = ComputeScrollGeometry(client, false, none, 20);
    EXPECT_FALSE(empty.hasThumb);
    EXPECT_EQ(ScrollHitTest(empty, false, {10, 50}, true), kScrollPageAfter);
  }
}

TEST(ScrollBarModel, ThumbDragMovesInProportionAndNeverDividesByZero) {
  const ScrollRange range{0, 99, 10, 0};
  // The mouse moved 140 - 50 = 90 pixels of the 180 that the thumb can travel, which is half of
  // the 90 positions. The next two calls overshoot and are clamped to the ends.
  EXPECT_EQ(ThumbDragPosition(range, 200, 20, 0, 50, 140), 45);
  EXPECT_EQ(ThumbDragPosition(range, 200, 20, 0, 50, 1000), 90);
  EXPECT_EQ(ThumbDragPosition(range, 200, 20, 40, 50, -1000), 0);
  // The least thumb fills a 20-pixel track, or a shorter one: nothing moves.
  EXPECT_EQ(ThumbDragPosition(range, 20, 20, 10, 0, 15), std::nullopt);
  // Here the travel would be 12 - 20 = -8, so testing for zero alone would not be enough.
  EXPECT_EQ(ThumbDragPosition(range, 12, 20, 10, 0, 15), std::nullopt);
  // A page larger than the range: nothing to scroll.
  EXPECT_EQ(ThumbDragPosition({0, 9, 20, 0}, 200, 20, 0, 0, 50), std::nullopt);
}

TEST(ScrollBarModel, MarksSpreadOverTheScrollablePositions) {
  // Ten display lines in a view of twenty: maxPos 28, pageSize 20.
  const ScrollRange range{0, 28, 20, 0};
  const Rect track{0, 20, 20, 220};
  EXPECT_EQ(ScrollMarkTop(range, track, 0, 2), 20);
  EXPECT_EQ(ScrollMarkTop(range, track, 3, 2), 86);
  EXPECT_EQ(ScrollMarkTop(range, track, 9, 2), 218);  // the last line sits H above the bottom
  EXPECT_EQ(ScrollMarkTop(range, track, 50, 2), 218);
  EXPECT_EQ(ScrollMarkTop({0, 5, 10, 0}, track, 1, 2), std::nullopt);
}

TEST(ScrollBarModel, WheelNotchesAndEditRange) {
  struct Case {
    std::vector<int> deltas;
    int lines;
  };
  // A full notch of 120 gives three lines and smaller deltas wait in remainder. In the last case
  // 100 gives nothing yet, and -20 takes it further from a notch.
  const Case cases[] = {{{60, 60}, 3}, {{60, -60}, 0}, {{240}, 6}, {{-120, -60, -60}, -6}, {{100, -20}, 0}};
  for (const auto& c : cases) {
    int remainder = 0;
    int lines = 0;
    for (int delta : c.deltas) lines += WheelLines(remainder, delta);
    EXPECT_EQ(lines, c.lines) << c.deltas.size() << " deltas from " << c.deltas[0];
  }
  const ScrollRange one = EditScrollRange(1, 0, 5);
  EXPECT_EQ(one.maxPos, 0);
  EXPECT_EQ(one.pos, 0);
  const ScrollRange many = EditScrollRange(50, 48, 10);
  EXPECT_EQ(many.maxPos, 49);
  EXPECT_EQ(many.pageSize, 10);
  EXPECT_EQ(many.pos, 40);
  EXPECT_EQ(EditScrollRange(50, 3, 0).pageSize, 1);
}

namespace {

// Holds the bar's position as read inside the handler, which proves that pos is updated before the
// owner is told.
struct Heard {
  wxEventType type;
  int pos;
  bool operator==(const Heard&) const = default;
};

}  // namespace

TEST(ThemedScrollCtrl, TellsItsOwnerWhatTheMouseDid) {
  uitest::ScopedDpi dpi(96);
  uitest::TestFrame test;
  auto* owner = new wxPanel(test.frame, wxID_ANY);
  std::vector<Heard> heard;
  auto* bar = new CThemedScrollCtrl(owner, wxID_ANY, false, owner);
  for (auto type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_CHANGED}) {
    // One handler serves all six event types, so heard also records their order and would show any
    // extra event.
    owner->Bind(type, [&heard, bar](wxScrollEvent& event) {
      EXPECT_EQ(event.GetEventObject(), bar);
      heard.push_back({event.GetEventType(), bar->pos});
    });
  }
  int wheels = 0;
  owner->Bind(wxEVT_MOUSEWHEEL, [&wheels](wxMouseEvent&) { ++wheels; });
  bar->SetSize(0, 0, 20, 240);
  bar->Show();
  bar->maxPos = 99;
  bar->pageSize = 10;
  ASSERT_TRUE(uitest::PaintNow(bar));

  uitest::SendMouse(bar, wxEVT_LEFT_DOWN, 10, 235);
  uitest::SendMouse(bar, wxEVT_LEFT_UP, 10, 235);
  uitest::SendMouse(bar, wxEVT_LEFT_DOWN, 10, 200);  // page area after the thumb
  uitest::SendMouse(bar, wxEVT_LEFT_UP, 10, 200);
  uitest::SendMouse(bar, wxEVT_LEFT_DOWN, 10, 5);
  uitest::SendMouse(bar, wxEVT_LEFT_UP, 10, 5);
  // Stops the test here on failure, because the drag below works only if the thumb starts at 40.
  ASSERT_EQ(bar->pos, 10);
  // Thumb at 20 + 10/90 * 180 = 40.
  uitest::SendMouse(bar, wxEVT_LEFT_DOWN, 10, 45);
  EXPECT_TRUE(bar->IsDragging());
  bar->SetPos(0);  // ignored while dragging
  EXPECT_EQ(bar->pos, 10);
  // 90 pixels are half of the 180 of travel, so 45 positions are added to the 10 at which the drag
  // began. Releasing the button then reports the same 55 as the final change.
  uitest::SendMouse(bar, wxEVT_MOTION, 10, 45 + 90);
  uitest::SendMouse(bar, wxEVT_LEFT_UP, 10, 135);
  EXPECT_EQ(heard, (std::vector<Heard>{{wxEVT_SCROLL_LINEDOWN, 1},
                                       {wxEVT_SCROLL_PAGEDOWN, 11},
                                       {wxEVT_SCROLL_LINEUP, 10},
                                       {wxEVT_SCROLL_THUMBTRACK, 55},
                                       {wxEVT_SCROLL_CHANGED, 55}}));
  uitest::SendMouse(bar, wxEVT_MOUSEWHEEL, 10, 100, 120);
  // The bar has no wheel handling of its own to report: the notch reaches the owner's handler,
  // once.
  EXPECT_EQ(wheels, 1);

  heard.clear();
  bar->enabled = false;
  uitest::SendMouse(bar, wxEVT_LEFT_DOWN, 10, 235);
  uitest::SendMouse(bar, wxEVT_LEFT_UP, 10, 235);
  EXPECT_TRUE(heard.empty());
}

TEST(ThemedScrollCtrl, HoverAndPressStates) {
  uitest::TestFrame test;
  auto* bar = new CThemedScrollCtrl(test.frame, wxID_ANY, true);
  bar->SetSize(0, 0, 240, 20);
  bar->Show();
  bar->maxPos = 99;
  bar->pageSize = 10;
  ASSERT_TRUE(uitest::PaintNow(bar));
  // At position 0 the thumb covers x 20 to 40, right after the first arrow.
  uitest::SendMouse(bar, wxEVT_MOTION, 25, 10);
  EXPECT_EQ(bar->HoveredPart(), kScrollThumb);
  uitest::SendMouse(bar, wxEVT_MOTION, 235, 10);
  EXPECT_EQ(bar->HoveredPart(), kScrollSecondArrow);
  uitest::SendMouse(bar, wxEVT_LEFT_DOWN, 235, 10);
  EXPECT_EQ(bar->PressedPart(), kScrollSecondArrow);
  // The position changes on the press, before the button is released.
  EXPECT_EQ(bar->pos, 1);  // no owner: the bar still moves
  uitest::SendMouse(bar, wxEVT_LEFT_UP, 235, 10);
  EXPECT_EQ(bar->PressedPart(), kScrollNone);
  uitest::SendMouse(bar, wxEVT_LEAVE_WINDOW, 300, 10);
  EXPECT_EQ(bar->HoveredPart(), kScrollNone);
}
