// The arithmetic of the themed scroll bar: its range and clamping, the parts
// of the bar and their hit test, thumb dragging, mark placement, derived
// colours, and the wheel and line range of a themed multi-line edit.
#pragma once

#include <optional>

#include "ui/Color.h"
#include "ui/Geometry.h"

namespace ui {

// Parts of a bar, as the hit test and the hover and press states name them.
enum ScrollPart : int {
  kScrollNone = 0,
  kScrollFirstArrow = 1,
  kScrollSecondArrow = 2,
  kScrollThumb = 3,
  kScrollPageBefore = 4,
  kScrollPageAfter = 5,
};

struct ScrollRange {
  int minPos = 0;
  int maxPos = 0;
  int pageSize = 0;
  int pos = 0;
};

// How many positions there are to scroll through: maxPos - minPos - pageSize + 1.
int ScrollableCount(const ScrollRange& range);
// `position` clamped to minPos .. max(minPos, maxPos - pageSize + 1).
int ClampScrollPos(const ScrollRange& range, int position);

struct ScrollGeometry {
  Rect firstArrow;
  Rect secondArrow;
  Rect track;
  bool hasThumb = false;
  Rect thumb;
  int TrackLength(bool horizontal) const { return horizontal ? track.Width() : track.Height(); }
};

// Arrows of `arrowLength` pixels at both ends, the track between them, and
// the thumb when the range and track allow one.
ScrollGeometry ComputeScrollGeometry(const Rect& client, bool horizontal, const ScrollRange& range, int arrowLength);
// The part under `p`; kScrollNone for a disabled bar.
int ScrollHitTest(const ScrollGeometry& geometry, bool horizontal, Point p, bool enabled);

// The position a thumb drag that started at `startPos` with the mouse at
// `anchor` gives for the mouse at `mouse`; none when there is nothing to
// scroll or the track is not longer than the thumb.
std::optional<int> ThumbDragPosition(const ScrollRange& range, int trackLength, int minThumb, int startPos, int anchor,
                                     int mouse);

// Top of a mark at position `value` on a vertical track, spread over the
// scrollable positions and kept `markHeight` above the track bottom; none
// when there is nothing to scroll or no track.
std::optional<int> ScrollMarkTop(const ScrollRange& range, const Rect& track, int value, int markHeight);

struct ScrollBarColors {
  ColorRef track = 0xF0F0F0;
  ColorRef thumb = 0xB4B4B4;
  ColorRef thumbActive = 0x8C8C8C;
  ColorRef arrow = 0x505050;
  ColorRef border = 0xC8C8C8;
  ColorRef arrowHover = 0xDCDCDC;
  ColorRef arrowPressed = 0xC8C8C8;
  ColorRef trackHover = 0xE6E6E6;
  ColorRef disabled = 0xD2D2D2;
};

// The bar's nine colours from five; a thumbActive of 0 is derived from the
// arrow and thumb colours.
ScrollBarColors MakeScrollBarColors(ColorRef track, ColorRef thumb, ColorRef arrow, ColorRef border,
                                    ColorRef thumbActive);

// Lines a wheel turn of `delta` scrolls (positive: toward the top), three
// per notch of 120; `remainder` carries part notches and restarts when the
// direction changes.
int WheelLines(int& remainder, int delta);

// The bar range of a multi-line edit with `lineCount` lines of which
// `visibleLines` fit, showing `firstVisible` at the top.
ScrollRange EditScrollRange(int lineCount, int firstVisible, int visibleLines);

}  // namespace ui
