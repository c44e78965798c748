// The block pane's scrolling arithmetic: wheel, clamp, scrollbar geometry,
// thumb, autoscroll, page step and drop index.
#include "blockview/PaneScroll.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "blockview/ScreenFont.h"

namespace blockview {

// Works out scroll positions, scrollbar rectangles and block targets without keeping state; the
// wheel remainder lives with the caller. MapContentToTrack goes from content to track and
// ThumbTopToScroll goes back, while ComputeThumbRect builds on the first. The drop and page-step
// functions walk the book's blocks in order and find their cards through an index by id.
int32_t AccumulateWheel(int32_t& remainder, int32_t delta) {
  // Turning back drops the leftover: a remainder of 80 and a delta of -30 leave -30, not 50.
  if ((delta < 0 && remainder > 0) || (delta > 0 && remainder < 0)) remainder = 0;
  remainder += delta;
  const int32_t notches = remainder / kWheelDelta;  // truncates toward zero, keeping the sign
  if (notches == 0) return 0;
  // A remainder of 80 and a delta of 200 make 280: two notches are taken, 40 stays and the result
  // is -96.
  remainder -= notches * kWheelDelta;
  return -notches * kWheelStepPixels;
}

int32_t ClampScrollY(int32_t scrollY, int32_t contentHeight, int32_t clientHeight) {
  const int32_t limit = std::max(0, contentHeight - clientHeight);
  return std::max(0, std::min(scrollY, limit));
}

// Without DPI scaling, a client of 400 by 600 and a width of 12 give a column from x 380 to 392
// and y 10 to 590, arrows 8 high and a track from 18 to 582.
ScrollbarGeometry ComputeScrollbarGeometry(const Rect& client, int32_t scrollbarWidth) {
  const int32_t arrow = 2 * scrollbarWidth / 3;
  const int32_t side = ScaleForDpi(8), end = ScaleForDpi(10);
  ScrollbarGeometry g;
  g.scrollbar = {client.right - side - scrollbarWidth, end, client.right - side, client.bottom - end};
  g.upArrow = {g.scrollbar.left, end, g.scrollbar.right, end + arrow};
  g.downArrow = {g.scrollbar.left, client.bottom - end - arrow, g.scrollbar.right, client.bottom - end};
  g.track = {g.scrollbar.left, g.scrollbar.top + arrow, g.scrollbar.right, g.scrollbar.bottom - arrow};
  return g;
}

int32_t MapContentToTrack(int32_t contentY, const Rect& track, int32_t contentHeight) {
  const int64_t height = std::max(contentHeight, 1);
  // The product needs 64 bits: 3000000 times a track of 800 already exceeds 32.
  return track.top + static_cast<int32_t>(static_cast<int64_t>(contentY) * track.Height() / height);
}

Rect ComputeThumbRect(const Rect& track, int32_t scrollY, int32_t clientHeight, int32_t contentHeight,
                      int32_t minHeight) {
  if (clientHeight >= contentHeight) return track;
  Rect thumb = track;
  thumb.top = MapContentToTrack(scrollY, track, contentHeight);
  thumb.bottom = std::min(track.bottom, MapContentToTrack(scrollY + clientHeight, track, contentHeight));
  // A short thumb grows downwards first and is pushed up only at the track's end. On a track from
  // 0 to 600, a thumb of 564 to 600 with a minimum of 48 becomes 552 to 600.
  if (thumb.Height() < minHeight) {
    thumb.bottom = thumb.top + minHeight;
    if (thumb.bottom > track.bottom) {
      thumb.bottom = track.bottom;
      thumb.top = std::max(track.top, track.bottom - minHeight);
    }
  }
  return thumb;
}

int32_t ThumbTopToScroll(int32_t thumbTop, const Rect& track, int32_t clientHeight, int32_t contentHeight) {
  // Also keeps the division below from a zero track height.
  if (clientHeight >= contentHeight || track.Height() <= 0) return 0;
  const int64_t y = static_cast<int64_t>(contentHeight) * (thumbTop - track.top) / track.Height();
  // Limiting before the cast keeps a far-off drag from overflowing 32 bits.
  const int64_t limited = std::max<int64_t>(0, std::min<int64_t>(y, contentHeight - clientHeight));
  return ClampScrollY(static_cast<int32_t>(limited), contentHeight, clientHeight);
}

int32_t AutoscrollStep(int32_t y, int32_t clientTop, int32_t clientBottom, int32_t edgeZone) {
  if (edgeZone <= 0) return 0;
  const double e = edgeZone;
  // With a zone of 24 and the top at 0, y 12 gives -8 and y 0 gives -14.
  if (y < clientTop + edgeZone) return -static_cast<int32_t>(std::trunc((clientTop + e - y) * 12.0 / e + 2.0));
  if (y > clientBottom - edgeZone) return static_cast<int32_t>(std::trunc((y - (clientBottom - e)) * 12.0 / e + 2.0));
  return 0;
}

namespace {

// The pointers refer into layouts, so the index is good only while that vector is unchanged. For a
// repeated id the first layout wins.
std::unordered_map<uint32_t, const BlockLayout*> IndexLayouts(const std::vector<BlockLayout>& layouts) {
  std::unordered_map<uint32_t, const BlockLayout*> byId;
  byId.reserve(layouts.size());
  for (const BlockLayout& l : layouts) byId.emplace(l.blockId, &l);
  return byId;
}

}  // namespace

int32_t ComputeDropIndex(const BookData& book, const std::vector<BlockLayout>& layouts, int32_t contentY) {
  if (book.blocks.empty()) return 0;
  const auto byId = IndexLayouts(layouts);
  for (size_t i = 0; i < book.blocks.size(); ++i) {
    auto it = byId.find(book.blocks[i].id);
    if (it == byId.end()) continue;
    const Rect& card = it->second->card;
    // For a card from 100 to 200, y 149 inserts before it, while 150 moves on to the next.
    if ((card.top + card.bottom) / 2 > contentY) return static_cast<int32_t>(i);
  }
  return static_cast<int32_t>(book.blocks.size());
}

uint32_t PageStepTarget(const BookData& book, const std::vector<BlockLayout>& layouts, int32_t scrollY,
                        int32_t clientHeight, bool down) {
  if (book.blocks.empty()) return 0;
  const auto byId = IndexLayouts(layouts);
  const int32_t step = std::max(clientHeight - 40, 40);
  int32_t reference = scrollY;
  if (auto it = byId.find(book.selectedBlockId); book.selectedBlockId != 0 && it != byId.end())
    reference = it->second->card.top;
  const int32_t target = down ? reference + step : reference - step;
  uint32_t candidate = 0;
  for (const BookBlock& block : book.blocks) {
    auto it = byId.find(block.id);
    if (it == byId.end()) continue;
    const Rect& card = it->second->card;
    // A target between two cards takes the nearer one in the direction of travel: with cards 0 to
    // 500 and 700 to 900, a target of 600 picks the second going down and the first going up.
    if (card.top <= target && target <= card.bottom) return block.id;
    if (down) {
      if (card.top >= target) return block.id;
      candidate = block.id;
    } else if (card.bottom <= target) {
      candidate = block.id;
    } else if (candidate != 0) {
      return candidate;
    }
  }
  // Going down past the last card, the candidate is the last laid-out block.
  if (candidate != 0) return candidate;
  // Reached when going up above every card, or when no block has a layout.
  return down ? book.blocks.back().id : book.blocks.front().id;
}

// A linear scan for single lookups; the pointer is valid only until layouts changes.
const BlockLayout* FindLayoutOf(const std::vector<BlockLayout>& layouts, uint32_t blockId) {
  for (const BlockLayout& l : layouts)
    if (l.blockId == blockId) return &l;
  return nullptr;
}

}  // namespace blockview
