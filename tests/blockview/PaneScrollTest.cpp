// The block pane's scrolling arithmetic: wheel remainder, clamp, scrollbar
// geometry, thumb mapping, autoscroll, page step and drop index.
#include "blockview/PaneScroll.h"

#include <gtest/gtest.h>

namespace blockview {
namespace {

TEST(PaneScrollTest, WheelRemainderScrollsPerWholeNotchAndResetsOnDirectionChange) {
  struct Case {
    std::vector<int32_t> deltas;
    int32_t scrolled;
    int32_t remainder;
  };
  const Case cases[] = {
      {{40, 40, 40}, -48, 0},      // three thirds make one notch forward: up by 48
      {{40, 40}, 0, 80},           // not yet a notch
      {{80, -40}, 0, -40},         // the direction change drops the 80
      {{-120}, 48, 0},             // one notch back: down by 48
      {{360}, -144, 0},            // three notches at once
      {{200}, -48, 80},            // the rest is kept
      {{-100, -100}, 48, -80},
      {{100, -100, 100}, 0, 100},  // each change of direction starts afresh
  };
  for (const Case& c : cases) {
    int32_t remainder = 0, scrolled = 0;
    for (int32_t delta : c.deltas) scrolled += AccumulateWheel(remainder, delta);
    EXPECT_EQ(scrolled, c.scrolled) << c.deltas.size() << " deltas starting " << c.deltas.front();
    EXPECT_EQ(remainder, c.remainder) << c.deltas.size() << " deltas starting " << c.deltas.front();
  }
}

TEST(PaneScrollTest, ClampKeepsTheScrollInsideTheContent) {
  EXPECT_EQ(ClampScrollY(-10, 1000, 400), 0);
  EXPECT_EQ(ClampScrollY(300, 1000, 400), 300);
  EXPECT_EQ(ClampScrollY(900, 1000, 400), 600);
  EXPECT_EQ(ClampScrollY(50, 300, 400), 0);  // shorter than the window
  EXPECT_EQ(ClampScrollY(50, 0, 0), 0);
}

TEST(PaneScrollTest, ScrollbarGeometryFollowsTheClientArea) {
  const ScrollbarGeometry g = ComputeScrollbarGeometry({0, 0, 800, 600}, 24);
  EXPECT_EQ(g.scrollbar, (Rect{768, 10, 792, 590}));
  EXPECT_EQ(g.upArrow, (Rect{768, 10, 792, 26}));
  EXPECT_EQ(g.downArrow, (Rect{768, 574, 792, 590}));
  EXPECT_EQ(g.track, (Rect{768, 26, 792, 574}));
}

TEST(PaneScrollTest, ThumbMapsTheWindowOntoTheTrack) {
  const Rect track{0, 100, 20, 500};  // 400 px
  // Everything fits: the whole track.
  EXPECT_EQ(ComputeThumbRect(track, 0, 600, 600, 12), track);
  // A quarter of the content from its middle.
  EXPECT_EQ(ComputeThumbRect(track, 2000, 1000, 4000, 12), (Rect{0, 300, 20, 400}));
  // A very long book keeps a 12 px thumb; at the end it sits on the track bottom.
  EXPECT_EQ(ComputeThumbRect(track, 0, 500, 1000000, 12), (Rect{0, 100, 20, 112}));
  EXPECT_EQ(ComputeThumbRect(track, 999500, 500, 1000000, 12), (Rect{0, 488, 20, 500}));
  // Content to track: 64-bit intermediate, truncated.
  EXPECT_EQ(MapContentToTrack(2000000000, track, 2100000000), 100 + 380);
  EXPECT_EQ(MapContentToTrack(10, track, 0), 100 + 4000);
}

TEST(PaneScrollTest, ThumbPositionMapsBackToAClampedScroll) {
  const Rect track{0, 100, 20, 500};
  EXPECT_EQ(ThumbTopToScroll(300, track, 1000, 4000), 2000);
  EXPECT_EQ(ThumbTopToScroll(50, track, 1000, 4000), 0);     // above the track
  EXPECT_EQ(ThumbTopToScroll(500, track, 1000, 4000), 3000); // the end of the book
  EXPECT_EQ(ThumbTopToScroll(300, track, 1000, 800), 0);     // a short book never scrolls
  EXPECT_EQ(ThumbTopToScroll(300, Rect{0, 100, 20, 100}, 100, 800), 0);
  // Round trip from the thumb of a scroll position within one track pixel's worth.
  for (int32_t scroll : {0, 1234, 2999}) {
    const Rect thumb = ComputeThumbRect(track, scroll, 1000, 4000, 12);
    EXPECT_NEAR(ThumbTopToScroll(thumb.top, track, 1000, 4000), scroll, 10);
  }
}

TEST(PaneScrollTest, AutoscrollGrowsWithTheDepthIntoTheEdgeZone) {
  // Client 0..600, zone 50.
  EXPECT_EQ(AutoscrollStep(300, 0, 600, 50), 0);
  EXPECT_EQ(AutoscrollStep(50, 0, 600, 50), 0);
  EXPECT_EQ(AutoscrollStep(49, 0, 600, 50), -2);   // the inner edge: 2 px per tick
  EXPECT_EQ(AutoscrollStep(0, 0, 600, 50), -14);
  EXPECT_EQ(AutoscrollStep(-50, 0, 600, 50), -26); // beyond the edge it keeps growing
  EXPECT_EQ(AutoscrollStep(551, 0, 600, 50), 2);
  EXPECT_EQ(AutoscrollStep(600, 0, 600, 50), 14);
  EXPECT_EQ(AutoscrollStep(700, 0, 600, 50), 38);
}

BookData ThreeBlocks() {
  BookData book;
  for (uint32_t id : {1u, 2u, 3u}) book.blocks.emplace_back().id = id;
  return book;
}

std::vector<BlockLayout> Cards(const std::vector<std::pair<int32_t, int32_t>>& spans, bool skipSecond = false) {
  std::vector<BlockLayout> layouts;
  uint32_t id = 1;
  for (auto [top, bottom] : spans) {
    if (!(skipSecond && id == 2)) {
      BlockLayout& l = layouts.emplace_back();
      l.blockId = id;
      l.card = {72, top, 900, bottom};
    }
    ++id;
  }
  return layouts;
}

TEST(PaneScrollTest, DropIndexIsTheFirstCardWhoseMiddleIsBelow) {
  const BookData book = ThreeBlocks();
  const auto layouts = Cards({{0, 100}, {120, 220}, {240, 340}});
  EXPECT_EQ(ComputeDropIndex(book, layouts, 10), 0);
  EXPECT_EQ(ComputeDropIndex(book, layouts, 50), 1);   // the middle itself is not below
  EXPECT_EQ(ComputeDropIndex(book, layouts, 200), 2);
  EXPECT_EQ(ComputeDropIndex(book, layouts, 400), 3);  // past the last: the block count
  // A block without a layout is skipped.
  EXPECT_EQ(ComputeDropIndex(book, Cards({{0, 100}, {120, 220}, {240, 340}}, true), 100), 2);
  EXPECT_EQ(ComputeDropIndex(BookData{}, layouts, 10), 0);
}

TEST(PaneScrollTest, PageStepChoosesTheBlockOneWindowAway) {
  BookData book;
  for (uint32_t id = 1; id <= 10; ++id) book.blocks.emplace_back().id = id;
  std::vector<std::pair<int32_t, int32_t>> spans;
  for (int32_t i = 0; i < 10; ++i) spans.push_back({i * 300, i * 300 + 280});
  const auto layouts = Cards(spans);
  book.selectedBlockId = 1;
  EXPECT_EQ(PageStepTarget(book, layouts, 0, 640, true), 3);  // 600 lies in block 3's card
  book.selectedBlockId = 3;
  EXPECT_EQ(PageStepTarget(book, layouts, 0, 640, false), 1);
  book.selectedBlockId = 2;
  EXPECT_EQ(PageStepTarget(book, layouts, 0, 330, true), 3);  // 590 in the gap: the next card
  book.selectedBlockId = 3;
  EXPECT_EQ(PageStepTarget(book, layouts, 0, 350, false), 1); // 290 in the gap: the card above
  book.selectedBlockId = 10;
  EXPECT_EQ(PageStepTarget(book, layouts, 0, 640, true), 10);  // at the end: the last block
  book.selectedBlockId = 1;
  EXPECT_EQ(PageStepTarget(book, layouts, 0, 640, false), 1);  // above the first: the first
  EXPECT_EQ(PageStepTarget(BookData{}, layouts, 0, 640, true), 0u);
}

}  // namespace
}  // namespace blockview
