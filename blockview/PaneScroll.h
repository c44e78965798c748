// The arithmetic of the block pane's scrolling, kept apart from the window so
// tests call it directly: wheel remainders, the scroll clamp, the overview
// scrollbar's rectangles, the content-to-track mapping and the thumb, the
// autoscroll of a gutter drag, the page step and the drop index of a block
// drag.
//
// Every value is in client or content pixels; the caller scales constants
// given at 96 dpi before it passes them in.
#pragma once

#include <cstdint>
#include <vector>

#include "blockview/LayoutRecords.h"
#include "model/BookData.h"

namespace blockview {

// One wheel notch is 120 units and scrolls 48 pixels (not scaled).
constexpr int32_t kWheelDelta = 120;
constexpr int32_t kWheelStepPixels = 48;

// Adds `delta` to `remainder` (reset first when the direction changed) and
// takes the whole notches out of it. Returns the change of the scroll
// position: -48 px per whole forward notch (forward scrolls up), +48 px per
// backward one; 0 while the remainder holds less than a notch.
int32_t AccumulateWheel(int32_t& remainder, int32_t delta);

// max(0, min(scrollY, contentHeight - clientHeight)).
int32_t ClampScrollY(int32_t scrollY, int32_t contentHeight, int32_t clientHeight);

// The scrollbar column at the right edge of the client area and its parts.
struct ScrollbarGeometry {
  Rect scrollbar;
  Rect upArrow;
  Rect downArrow;
  Rect track;  // the scrollbar less the two arrow buttons
};
ScrollbarGeometry ComputeScrollbarGeometry(const Rect& client, int32_t scrollbarWidth);

// Track top + y · track height / max(contentHeight, 1), 64-bit, truncated.
int32_t MapContentToTrack(int32_t contentY, const Rect& track, int32_t contentHeight);

// The thumb: the whole track when everything fits, else the mapped window,
// at least `minHeight` high and kept inside the track.
Rect ComputeThumbRect(const Rect& track, int32_t scrollY, int32_t clientHeight, int32_t contentHeight,
                      int32_t minHeight);

// The scroll position for a thumb whose top is at `thumbTop`, clamped to
// 0..contentHeight - clientHeight (0 when everything fits or the track is
// empty).
int32_t ThumbTopToScroll(int32_t thumbTop, const Rect& track, int32_t clientHeight, int32_t contentHeight);

// Pixels per autoscroll tick for a gutter drag at client y `y`: negative
// upwards inside (or above) the top edge zone, positive inside (or below)
// the bottom one, 0 elsewhere. Two pixels at the zone's inner edge, growing
// by 12 over the zone's depth and on beyond the window edge.
int32_t AutoscrollStep(int32_t y, int32_t clientTop, int32_t clientBottom, int32_t edgeZone);

// The document index at which a dragged block would be inserted for content
// y `contentY`: the index of the first block, in book order, whose laid-out
// card's middle lies below it (blocks without a layout skipped); the block
// count when there is none.
int32_t ComputeDropIndex(const BookData& book, const std::vector<BlockLayout>& layouts, int32_t contentY);

// The block that Page Up (`down` false) or Page Down selects: from the
// current block's card top (or `scrollY` without a laid-out current block)
// one step of max(clientHeight - 40, 40) px away. 0 for a book without
// blocks.
uint32_t PageStepTarget(const BookData& book, const std::vector<BlockLayout>& layouts, int32_t scrollY,
                        int32_t clientHeight, bool down);

// The laid-out form of a block, or null.
const BlockLayout* FindLayoutOf(const std::vector<BlockLayout>& layouts, uint32_t blockId);

}  // namespace blockview
