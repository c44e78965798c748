// Scroll bar arithmetic.
#include "ui/ScrollBarModel.h"

#include <algorithm>

namespace ui {

// Converts between scroll positions and pixels for a scroll bar, in both directions. maxPos is
// inclusive, so a range holds maxPos - minPos + 1 units, and ScrollableCount and ClampScrollPos
// turn that into the positions the top of a page may take. ComputeScrollGeometry lays out the
// parts and ScrollHitTest reads its result, so both must be given the same orientation. No state
// lives here: the wheel remainder belongs to the caller.
int ScrollableCount(const ScrollRange& r) { return r.maxPos - r.minPos - r.pageSize + 1; }

int ClampScrollPos(const ScrollRange& r, int position) {
  // For 0..99 with a page of 10 the last top position is 90. The max keeps the upper bound from
  // dropping below minPos when the page exceeds the range, which std::clamp requires.
  const int last = std::max(r.minPos, r.maxPos - r.pageSize + 1);
  return std::clamp(position, r.minPos, last);
}

ScrollGeometry ComputeScrollGeometry(const Rect& client, bool horizontal, const ScrollRange& r, int arrow) {
  ScrollGeometry g;
  if (horizontal) {
    g.firstArrow = {client.left, client.top, client.left + arrow, client.bottom};
    g.secondArrow = {client.right - arrow, client.top, client.right, client.bottom};
    g.track = {g.firstArrow.right, client.top, g.secondArrow.left, client.bottom};
  } else {
    g.firstArrow = {client.left, client.top, client.right, client.top + arrow};
    g.secondArrow = {client.left, client.bottom - arrow, client.right, client.bottom};
    g.track = {client.left, g.firstArrow.bottom, client.right, g.secondArrow.top};
  }
  const int trackLength = g.TrackLength(horizontal);
  // The arrows and track are already filled in, so a bar without a thumb can still be drawn and
  // hit-tested.
  if (r.maxPos - r.minPos < 0 || r.pageSize <= 0 || trackLength <= 0) return g;
  const double span = static_cast<double>(r.maxPos) - r.minPos + 1;
  // A page of 10 out of 100 on a 200-pixel track gives 20 pixels. The arrow length is the minimum,
  // so a huge range still leaves a thumb to grab.
  const int length = std::max(arrow, static_cast<int>(r.pageSize / span * trackLength));
  // At least 1, so a page that covers the range does not divide by zero. With 90 steps, position
  // 45 puts a 20-pixel thumb 90 pixels into a 200-pixel track.
  const double steps = std::max(r.maxPos + 1 - r.minPos - r.pageSize, 1);
  const int start = (horizontal ? g.track.left : g.track.top) +
                    static_cast<int>((r.pos - r.minPos) / steps * (trackLength - length));
  g.hasThumb = true;
  g.thumb = horizontal ? Rect{start, g.track.top, start + length, g.track.bottom}
                       : Rect{g.track.left, start, g.track.right, start + length};
  return g;
}

int ScrollHitTest(const ScrollGeometry& g, bool horizontal, Point p, bool enabled) {
  if (!enabled) return kScrollNone;
  if (g.firstArrow.Contains(p)) return kScrollFirstArrow;
  if (g.secondArrow.Contains(p)) return kScrollSecondArrow;
  if (g.hasThumb && g.thumb.Contains(p)) return kScrollThumb;
  if (!g.track.Contains(p)) return kScrollNone;
  if (!g.hasThumb) return kScrollPageAfter;
  const bool before = horizontal ? p.x < g.thumb.left : p.y < g.thumb.top;
  return before ? kScrollPageBefore : kScrollPageAfter;
}

std::optional<int> ThumbDragPosition(const ScrollRange& r, int trackLength, int minThumb, int startPos, int anchor,
                                     int mouse) {
  const int scrollable = ScrollableCount(r);
  if (scrollable <= 0 || trackLength < 1) return std::nullopt;
  const double span = static_cast<double>(r.maxPos) - r.minPos + 1;
  const int thumbLength = std::max(minThumb, static_cast<int>(r.pageSize / span * trackLength));
  // A thumb that fills the track has no room to travel: the drag moves nothing.
  if (trackLength - thumbLength <= 0) return std::nullopt;
  // Measured from the start of the drag, so truncation does not build up between mouse moves. With
  // 180 pixels of travel and 90 positions, moving 90 pixels adds 45.
  const int moved = static_cast<int>(static_cast<double>(mouse - anchor) / (trackLength - thumbLength) * scrollable);
  return ClampScrollPos(r, startPos + moved);
}

std::optional<int> ScrollMarkTop(const ScrollRange& r, const Rect& track, int value, int markHeight) {
  const int scrollable = ScrollableCount(r);
  if (scrollable <= 0 || track.Height() <= 0) return std::nullopt;
  const int v = std::max(std::min(value, r.maxPos), r.minPos);
  const int y = track.top + static_cast<int>(static_cast<double>(v - r.minPos) / scrollable * track.Height());
  // The outer max wins, so on a track shorter than the mark the mark starts at the track top.
  return std::max(track.top, std::min(y, track.bottom - markHeight));
}

ScrollBarColors MakeScrollBarColors(ColorRef track, ColorRef thumb, ColorRef arrow, ColorRef border,
                                    ColorRef thumbActive) {
  ScrollBarColors c;
  c.track = track;
  c.thumb = thumb;
  c.arrow = arrow;
  c.border = border;
  c.thumbActive = thumbActive != 0 ? thumbActive : BlendColor(arrow, thumb, 0.4);
  c.arrowHover = BlendColor(thumb, track, 0.3);
  c.arrowPressed = BlendColor(thumb, track, 0.6);
  c.trackHover = BlendColor(thumb, track, 0.15);
  c.disabled = BlendColor(thumb, track, 0.4);
  return c;
}

int WheelLines(int& remainder, int delta) {
  if ((remainder > 0 && delta < 0) || (remainder < 0 && delta > 0)) remainder = 0;
  const int total = remainder + delta;
  // Three deltas of 50 give 0, 0 and then 3 lines with 30 carried over. Division truncates toward
  // zero, so negative turns behave the same way.
  const int notches = total / 120;
  remainder = total - notches * 120;
  return notches * 3;
}

ScrollRange EditScrollRange(int lineCount, int firstVisible, int visibleLines) {
  ScrollRange r;
  r.maxPos = lineCount < 2 ? 0 : lineCount - 1;
  r.pageSize = std::max(visibleLines, 1);
  // The clamp reads maxPos and pageSize, so both must be set first. With 100 lines and 20 visible,
  // firstVisible stops at 80.
  r.pos = ClampScrollPos(r, firstVisible);
  return r;
}

}  // namespace ui
